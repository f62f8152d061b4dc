/*
 * Checks how the configuration record travels between memory and BUROLINK.cfg, and what the save
 * dialog makes of different answers and failures. The tests build their own TestPlatform, whose
 * directory, scripted keys and screen the code under test works on through t.app. Load tests put
 * bytes on disk and compare the record with them, cut or zero-filled to 624 bytes; save tests go
 * the other way and read the file back. Keys have to be queued before the dialog or a failing load
 * is called, because those calls take them while they run; an empty queue afterwards shows that
 * the input was really asked for.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include "config/ConfigBytes.h"
#include "config/ConfigFile.h"
#include "support/TestPlatform.h"

namespace burolink {

namespace {

// Gives the record a known non-zero content, so a byte that the code under test forgets to set
// stays visible as 0xAB instead of passing for a zero.
ConfigRecord filledRecord(unsigned char byte) {
  ConfigRecord record;
  std::memset(&record, byte, sizeof record);
  return record;
}

// Masks off the file type, so a regular file of mode 0100600 gives 0600. A failed stat gives -1,
// which no masked mode can equal, so a missing file fails the comparison.
int fileMode(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return -1;
  return static_cast<int>(info.st_mode & 07777);
}

TEST(ConfigFile, DefaultsAreWrittenByteForByte) {
  TestPlatform t;
  ConfigRecord record = filledRecord(0xAB);  // whatever the record held before
  setDefaultConfig(record);
  EXPECT_EQ(recordBytes(record), defaultBytes().bytes);
  ASSERT_EQ(writeConfigFile(t.app, record), 0);
  EXPECT_EQ(t.dir.read("BUROLINK.cfg"), defaultBytes().bytes);
}

TEST(ConfigFile, LoadTakesMissingBytesAsZeroAndIgnoresATail) {
  const std::string pattern = patternBytes(700);
  // The record is 624 bytes long, so 623 and 625 test the edges one byte short and one byte over,
  // 0 an empty file and 700 a long tail.
  for (std::size_t size : {0u, 1u, 100u, 623u, 624u, 625u, 700u}) {
    TestPlatform t;
    t.dir.write("BUROLINK.cfg", pattern.substr(0, size));
    ConfigRecord record = filledRecord(0xAB);
    loadConfig(t.app, record);
    // For size 100 this keeps 100 pattern bytes and the resize adds 524 zeros; for size 700 it
    // keeps the first 624 bytes and the resize changes nothing.
    std::string expected = pattern.substr(0, std::min<std::size_t>(size, 624));
    expected.resize(624, '\0');
    EXPECT_EQ(recordBytes(record), expected) << size;
    EXPECT_FALSE(t.shows("Cannot read")) << size;
    // Saving again writes exactly one record.
    ASSERT_EQ(writeConfigFile(t.app, record), 0);
    EXPECT_EQ(t.dir.read("BUROLINK.cfg"), expected) << size;
  }
}

// The reader the commands without a screen share with the program: what
// the file gave and how much of it, or the failure with nothing half read.
TEST(ConfigFile, TheOneReaderSaysHowMuchTheFileGave) {
  const std::string pattern = patternBytes(700);
  for (std::size_t size : {0u, 100u, 624u, 700u}) {
    TestPlatform t;
    t.dir.write("BUROLINK.cfg", pattern.substr(0, size));
    ConfigRecord record = filledRecord(0xAB);
    // 99 is none of the counts expected below, so a reader that leaves the count unset is noticed.
    std::size_t got = 99;
    EXPECT_EQ(readConfigFile(t.app.io.directory, record, got), 0) << size;
    EXPECT_EQ(got, std::min<std::size_t>(size, 624)) << size;
    std::string expected = pattern.substr(0, got);
    expected.resize(624, '\0');
    EXPECT_EQ(recordBytes(record), expected) << size;
  }
  TestPlatform t;
  std::filesystem::create_directory(t.dir.file("BUROLINK.cfg"));
  ConfigRecord record = filledRecord(0xAB);
  std::size_t got = 99;
  EXPECT_NE(readConfigFile(t.app.io.directory, record, got), 0);
  EXPECT_EQ(recordBytes(record), std::string(624, '\0'));
}

TEST(ConfigFile, MissingFileLoadsAsZerosAndIsNotCreated) {
  TestPlatform t;
  ConfigRecord record = filledRecord(0xAB);
  loadConfig(t.app, record);
  EXPECT_EQ(recordBytes(record), std::string(624, '\0'));
  EXPECT_FALSE(t.dir.has("BUROLINK.cfg"));
  EXPECT_FALSE(t.shows("Cannot read"));
}

TEST(ConfigFile, UnreadableFileIsReportedAndTakenAsEmpty) {
  TestPlatform t;
  // Root reads a file of mode 000; a directory of that name cannot be read by anyone.
  std::filesystem::create_directory(t.dir.file("BUROLINK.cfg"));
  // The x is held back until the prompt is on the screen, so it can only answer the message; the
  // empty queue checked below proves that the load stopped for it.
  t.keys.whenScreenShows("Press any key").type("x");
  ConfigRecord record = filledRecord(0xAB);
  loadConfig(t.app, record);
  EXPECT_TRUE(t.shows("Cannot read BUROLINK.cfg: Is a directory")) << t.dump();
  EXPECT_TRUE(t.shows(t.dir.file("BUROLINK.cfg"))) << "the whole path\n" << t.dump();
  EXPECT_TRUE(t.keys.empty()) << "the message waits for a key";
  EXPECT_EQ(recordBytes(record), std::string(624, '\0'));
}

TEST(ConfigFile, FileExistsIgnoresTheCaseOfTheName) {
  struct Case {
    const char* onDisk;
    bool found;
  };
  for (Case c : {Case{"BUROLINK.cfg", true}, Case{"burolink.CFG", true}, Case{"BUROLINK.cf", false},
                 Case{"BUROLINK.cfg.bak", false}, Case{nullptr, false}}) {
    TestPlatform t;
    if (c.onDisk) t.dir.write(c.onDisk, "x");
    EXPECT_EQ(fileExists(t.app, "BUROLINK.cfg"), c.found) << (c.onDisk ? c.onDisk : "none");
  }
}

TEST(ConfigFile, LoadAndSaveUnderAnotherCaseUseThatFile) {
  TestPlatform t;
  t.dir.write("burolink.CFG", patternBytes());
  ConfigRecord record{};
  loadConfig(t.app, record);
  EXPECT_EQ(recordBytes(record), patternBytes());
  // Changing one value makes the saved bytes differ from the loaded ones; otherwise a save that
  // never reached burolink.CFG would pass the last check.
  record.comPort = 4;
  ASSERT_EQ(writeConfigFile(t.app, record), 0);
  EXPECT_FALSE(t.dir.has("BUROLINK.cfg"));
  EXPECT_EQ(t.dir.read("burolink.CFG"), recordBytes(record));
}

TEST(ConfigFile, ANewFileIsReadableByItsOwnerOnlyWhateverTheUmask) {
  // Mask 0 takes no permission away, so 0600 must then come from the writer itself. The old file,
  // set to 0644 beforehand, shows that its wider mode is not carried over to the new contents.
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
    for (bool hadOldFile : {false, true}) {
      TestPlatform t;
      if (hadOldFile) {
        t.dir.write("BUROLINK.cfg", "old");
        chmod(t.dir.file("BUROLINK.cfg").c_str(), 0644);
      }
      mode_t saved = umask(mask);
      ConfigRecord record{};
      setDefaultConfig(record);
      int result = writeConfigFile(t.app, record);
      // The umask belongs to the whole process. It is put back before the ASSERT, which returns
      // from the test on failure and would otherwise leave the changed mask to the tests that
      // follow.
      umask(saved);
      ASSERT_EQ(result, 0);
      EXPECT_EQ(fileMode(t.dir.file("BUROLINK.cfg")), 0600) << mask << " " << hadOldFile;
    }
  }
}

// --- the "Save CFG File?" dialog

TEST(SaveConfigDialog, AnswersDecideWhatIsWritten) {
  struct Case {
    const char* name;
    std::function<void(ScriptedKeyboard&)> keys;
    ConfigSave result;
    bool written;
    const char* line;  // row 15 from column 26
  };
  const Case cases[] = {
      {"Y", [](ScriptedKeyboard& k) { k.type("Y").enter(); }, ConfigSave::saved, true, "    Data Saved!"},
      {"y is taken as Y", [](ScriptedKeyboard& k) { k.type("y").enter(); }, ConfigSave::saved, true,
       "    Data Saved!"},
      {"Enter on the preset N", [](ScriptedKeyboard& k) { k.enter(); }, ConfigSave::declined, false,
       " Data is not saved "},
      {"ESC", [](ScriptedKeyboard& k) { k.type("y").escape(); }, ConfigSave::left, false,
       " Data is not saved   "},
      {"Tab keeps the previous answer", [](ScriptedKeyboard& k) { k.type("Y").tab().enter(); }, ConfigSave::declined,
       false, " Data is not saved "},
      {"F10 keeps the previous answer", [](ScriptedKeyboard& k) { k.type("Y").fn(10).type("Y").enter(); },
       ConfigSave::saved, true, "    Data Saved!"},
      {"x is refused", [](ScriptedKeyboard& k) { k.type("x").enter(); }, ConfigSave::declined, false,
       " Data is not saved "},
  };
  for (const Case& c : cases) {
    TestPlatform t;
    ConfigRecord record{};
    setDefaultConfig(record);
    // The default port is 2, so finding 3 in the file proves that the record passed in was
    // written, not a fresh set of defaults.
    record.comPort = 3;
    t.keys.whenScreenShows("Save CFG File?");  // the question is asked first
    c.keys(t.keys);
    EXPECT_EQ(saveConfigDialog(t.app, record), c.result) << c.name;
    EXPECT_TRUE(t.keys.empty()) << c.name;
    EXPECT_EQ(t.dir.has("BUROLINK.cfg"), c.written) << c.name;
    if (c.written) {
      EXPECT_EQ(t.dir.read("BUROLINK.cfg"), defaultBytes().int16(offsets::comPort, 3).bytes) << c.name;
    }
    // The length comes from the expected text, so its trailing blanks are compared too: 19 cells
    // for a declined save, 21 after ESC.
    EXPECT_EQ(t.text(15, 26, static_cast<int>(std::strlen(c.line))), c.line) << c.name << "\n"
                                                                             << t.dump();
    EXPECT_EQ(t.text(14, 25, 1), "\xDA") << c.name;
    EXPECT_EQ(t.text(16, 45, 1), "\xD9") << c.name;
  }
}

TEST(SaveConfigDialog, ReservedBytesRoundTripThroughLoadAndSave) {
  TestPlatform t;
  t.dir.write("BUROLINK.cfg", patternBytes());
  ConfigRecord record{};
  files::FileStamp loaded;
  loadConfig(t.app, record, loaded);
  t.keys.type("Y").enter();
  ASSERT_EQ(saveConfigDialog(t.app, record, loaded), ConfigSave::saved);
  EXPECT_EQ(t.dir.read("BUROLINK.cfg"), patternBytes());
}

// A data folder deep enough that its path does not fit one row of the box;
// the folder is what is in the way.
TEST(SaveConfigDialog, AFailedSaveNamesTheWholePathOverTwoRows) {
  TestPlatform t;
  // Each round adds 28 characters and the last one starts below 90, so the path ends at 117 or
  // less. That fits the two rows of 61 characters, 122 in all, which the two ASSERTs make sure of.
  std::string deep = t.dir.path();
  while (deep.size() < 90) deep += "/a-folder-of-the-loan-office";
  t.platform.directory = deep;  // never made: the save fails
  ConfigRecord record{};
  setDefaultConfig(record);
  t.keys.type("Y").enter().whenScreenShows("Press any key").type("x");
  EXPECT_EQ(saveConfigDialog(t.app, record), ConfigSave::left);
  const std::string& path = deep;
  ASSERT_GT(path.size(), 61u);
  ASSERT_LE(path.size(), 122u);
  EXPECT_EQ(t.text(20, 10, 61), path.substr(0, 61)) << t.dump();
  EXPECT_NE(t.text(21, 9, 63).find(path.substr(61)), std::string::npos) << t.dump();
  EXPECT_NE(t.text(22, 9, 63).find("Press any key"), std::string::npos) << t.dump();
}

TEST(SaveConfigDialog, AFailedSaveIsShownKeepsTheOldFileAndIsNotASuccess) {
  struct Case {
    const char* name;
    std::function<void(TestPlatform&)> breakIt;
    bool oldFileStays;
    // Appended to the directory in use when the message is checked. It is empty where the
    // directory itself is missing, so the folder's path alone has to be shown.
    const char* inTheWay;  // the path shown: the folder's, and this
  };
  const Case cases[] = {
      {"the lock cannot be taken",
       [](TestPlatform& t) { std::filesystem::create_directory(t.dir.file(".BUROLINK.cfg.lock")); },
       true, "/.BUROLINK.cfg.lock"},
      {"the name is taken by a directory",
       [](TestPlatform& t) {
         // The file has to go first, because create_directories cannot make a directory where a
         // regular file stands. This is why the case does not expect the old bytes afterwards.
         std::filesystem::remove(t.dir.file("BUROLINK.cfg"));
         std::filesystem::create_directories(t.dir.file("BUROLINK.cfg/inside"));
       },
       false, "/BUROLINK.cfg"},
      {"the directory is gone",
       [](TestPlatform& t) { t.platform.directory = t.dir.file("no-such-directory"); }, true, ""},
  };
  for (const Case& c : cases) {
    TestPlatform t;
    t.dir.write("BUROLINK.cfg", patternBytes());
    // This runs before the stamp is taken, so the stamp describes the directory as the save will
    // meet it, obstacle included.
    c.breakIt(t);
    ConfigRecord record{};
    setDefaultConfig(record);
    // As the screen found the file before the save.
    files::FileStamp loaded = files::stampOf(t.app.io.directory, configFileName);
    t.keys.type("Y").enter().whenScreenShows("Press any key").type("x");
    EXPECT_EQ(saveConfigDialog(t.app, record, loaded), ConfigSave::left) << c.name;
    EXPECT_TRUE(t.keys.empty()) << c.name;
    EXPECT_EQ(t.text(15, 26, 18), "   Save FAILED!   ") << c.name << "\n" << t.dump();
    // The text starts at column 26 with three blanks, so column 29 holds the S of "Save"; 4 is red
    // in the text-mode palette.
    EXPECT_EQ(t.foreground(15, 29), 4) << c.name;
    EXPECT_FALSE(t.shows("Data Saved!")) << c.name;
    EXPECT_TRUE(t.shows("Cannot write BUROLINK.cfg: ")) << c.name << "\n" << t.dump();
    EXPECT_TRUE(t.shows(t.app.io.directory + c.inTheWay)) << c.name << "\n" << t.dump();
    if (c.oldFileStays) {
      EXPECT_EQ(t.dir.read("BUROLINK.cfg"), patternBytes()) << c.name;
    }
    // Walks the original test directory, even in the case that points the platform elsewhere, so a
    // temporary file left beside the old configuration is found.
    for (const auto& entry : std::filesystem::directory_iterator(t.dir.path())) {
      EXPECT_FALSE(files::isTemporaryNameOf(entry.path().filename(), configFileName))
          << c.name << ": a half-written " << entry.path().filename() << " is left";
    }
  }
}

}  // namespace

}  // namespace burolink
