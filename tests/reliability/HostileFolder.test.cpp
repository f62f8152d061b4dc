// A folder another user can write to: whatever that user leaves under the
// names the program writes ("BUROLINK.cfg"'s temporary files and its lock,
// "Credit.rpt", "Credit.inf") is never written through, and whatever is planted under the
// name it reads ("BUROLINK.cfg") is never waited on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#include "bureau/ReportOutputs.h"
#include "config/ConfigBytes.h"
#include "config/ConfigFile.h"
#include "system/Files.h"
#include "support/TestPlatform.h"

namespace burolink {

namespace {

using std::string;

constexpr uid_t otherUser = 65534;  // nobody
const std::string victimText = "the victim's own bytes";

// What a hostile user leaves at `path`; `victim` is a file outside the
// program's reach that a link may point at.
struct Plant {
  const char* name;
  // Returns false when the plant could not be set up; the tests assert on it, so a failed setup is
  // not mistaken for a refusal.
  std::function<bool(const std::string& path, const std::string& victim)> make;
  bool needsRoot;
};

// Creates or overwrites the file with exactly the given mode. The chmod is needed because open
// applies the umask, turning 0666 into 0644 under 022, and leaves the mode of an existing file
// alone.
bool writeFile(const std::string& path, const std::string& text, mode_t mode) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  if (fd < 0) return false;
  // The outcome is held back so that the descriptor is closed even after a short write.
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return close(fd) == 0 && ok && chmod(path.c_str(), mode) == 0;
}

// The hard link is the subtle one: it is a regular file of our own, just like a real leftover, and
// differs in having a second name. Making it needs both folders on one filesystem, since link
// cannot cross from one to another. The FIFO would block a plain open for writing until a reader
// came.
const Plant plants[] = {
    {"another user's world-writable file",
     [](const std::string& p, const std::string&) {
       return writeFile(p, "planted", 0666) && chown(p.c_str(), otherUser, otherUser) == 0;
     },
     true},
    {"a link to a file elsewhere",
     [](const std::string& p, const std::string& v) { return symlink(v.c_str(), p.c_str()) == 0; },
     false},
    {"a link to a file not there yet",
     [](const std::string& p, const std::string& v) {
       // The target does not exist, so an open that followed the link would create it;
       // expectVictimUntouched looks for that file by the same ".new" name.
       return symlink((v + ".new").c_str(), p.c_str()) == 0;
     },
     false},
    {"a hard link to another of our files",
     [](const std::string& p, const std::string& v) { return link(v.c_str(), p.c_str()) == 0; },
     false},
    {"a FIFO", [](const std::string& p, const std::string&) { return mkfifo(p.c_str(), 0666) == 0; },
     false},
};

// Giving a file to another user takes root, so without it that plant is passed over and the others
// still run.
bool skipForRoot(const Plant& plant) { return plant.needsRoot && geteuid() != 0; }

// Nothing behind the planted name changed.
void expectVictimUntouched(const TempDir& outside, const char* what) {
  EXPECT_EQ(outside.read("victim"), victimText) << what;
  EXPECT_FALSE(outside.has("victim.new")) << what << ": a file was made through the link";
}

// Each save makes a temporary file of a new name, and clears what an earlier
// save left under that pattern: whatever is planted there is taken away by
// its name, never written through, and the save goes on.
TEST(HostileFolder, ASaveNeverWritesThroughWhatSitsAtATemporaryName) {
  for (const char* temporary : {".BUROLINK.cfg.new", ".BUROLINK.cfg.Ab3dE6g8.new"}) {
    for (const Plant& plant : plants) {
      if (skipForRoot(plant)) continue;
      SCOPED_TRACE(string(temporary) + ", " + plant.name);
      TestPlatform t;
      TempDir outside;
      outside.write("victim", victimText);
      t.dir.write("BUROLINK.cfg", patternBytes());
      ASSERT_TRUE(plant.make(t.dir.file(temporary), outside.file("victim")));

      ConfigRecord record{};
      files::FileStamp loaded;
      loadConfig(t.app, record, loaded);
      t.keys.type("Y").enter();
      EXPECT_EQ(saveConfigDialog(t.app, record, loaded), ConfigSave::saved);
      EXPECT_TRUE(t.shows("Data Saved!")) << t.dump();
      EXPECT_EQ(t.dir.read("BUROLINK.cfg"), patternBytes());
      EXPECT_FALSE(t.dir.has(temporary)) << "the leftover name is cleared";
      expectVictimUntouched(outside, plant.name);
    }
  }
}

// The lock is the one fixed name a save opens: a link or a FIFO there is
// refused and named; a file in its place is only opened to be locked,
// never written.
TEST(HostileFolder, ASaveRefusesALinkOrAFifoAtItsLockAndNamesIt) {
  const char* const refusals[] = {nullptr, "Too many levels of symbolic links",
                                  "Too many levels of symbolic links", nullptr, "Not a regular file"};
  static_assert(std::size(refusals) == std::size(plants));
  for (std::size_t i = 0; i < std::size(plants); ++i) {
    const Plant& plant = plants[i];
    if (skipForRoot(plant)) continue;
    SCOPED_TRACE(plant.name);
    TestPlatform t;
    TempDir outside;
    outside.write("victim", victimText);
    t.dir.write("BUROLINK.cfg", patternBytes());
    ASSERT_TRUE(plant.make(t.dir.file(".BUROLINK.cfg.lock"), outside.file("victim")));

    ConfigRecord record{};
    files::FileStamp loaded;
    loadConfig(t.app, record, loaded);
    setDefaultConfig(record);
    const char* refusal = refusals[i];
    t.keys.type("Y").enter();
    if (refusal) t.keys.whenScreenShows("Press any key").type("x");
    EXPECT_EQ(saveConfigDialog(t.app, record, loaded), refusal ? ConfigSave::left : ConfigSave::saved);
    if (refusal) {
      EXPECT_TRUE(t.shows(string("Cannot write BUROLINK.cfg: ") + refusal)) << t.dump();
      EXPECT_TRUE(t.shows(".BUROLINK.cfg.lock")) << "the file in the way is named\n" << t.dump();
      EXPECT_FALSE(t.shows("Data Saved!"));
      EXPECT_EQ(t.dir.read("BUROLINK.cfg"), patternBytes()) << "the old file stays";
    } else {
      EXPECT_TRUE(t.shows("Data Saved!")) << t.dump();
      EXPECT_EQ(t.dir.read("BUROLINK.cfg"), recordBytes(record));
    }
    expectVictimUntouched(outside, plant.name);
  }
}

TEST(HostileFolder, ReportFilesAreNeverOpenedThroughWhatIsInTheWay) {
  for (const char* name : {reportFileName, inquiryFileName}) {
    for (const Plant& plant : plants) {
      if (skipForRoot(plant)) continue;
      TempDir dir;
      TempDir outside;
      outside.write("victim", victimText);
      // Planted between the program's delete and its create.
      ASSERT_TRUE(plant.make(dir.file(name), outside.file("victim"))) << plant.name;
      files::OutputFile file;
      EXPECT_EQ(file.create(dir.path(), name), EEXIST) << name << ", " << plant.name;
      EXPECT_FALSE(file.isOpen());
      // After a failed create the object must refuse data, so a caller that missed the error still
      // writes nothing through the plant.
      EXPECT_NE(file.write("secret"), 0);
      expectVictimUntouched(outside, plant.name);
    }
  }
}

// A save or a capture cut short by a kill leaves a file of our own; that one
// is replaced, and what comes out is ours and 0600 whatever the umask.
TEST(HostileFolder, OurOwnLeftoverIsReplacedByAPrivateFile) {
  struct Case {
    const char* name;
    const char* leftover;
  };
  for (Case c : {Case{"BUROLINK.cfg", ".BUROLINK.cfg.new"}, Case{"BUROLINK.cfg", ".BUROLINK.cfg.K1lled00.new"},
                 Case{reportFileName, reportFileName}, Case{inquiryFileName, inquiryFileName}}) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file(c.leftover), "left over", 0666));
    mode_t saved = umask(0277);
    int result = 0;
    if (std::strcmp(c.name, "BUROLINK.cfg") == 0) {
      result = files::replaceAtomically(dir.path(), c.name, "new", 3);
    } else {
      files::OutputFile file;
      result = file.create(dir.path(), c.name);
      if (result == 0) result = file.write("new");
    }
    umask(saved);
    ASSERT_EQ(result, 0) << c.name;
    EXPECT_EQ(dir.read(c.name), "new") << c.name;
    struct stat info{};
    ASSERT_EQ(stat(dir.file(c.name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u) << c.name;
    EXPECT_EQ(info.st_uid, geteuid()) << c.name;
    if (std::strcmp(c.name, c.leftover) != 0) {
      EXPECT_FALSE(dir.has(c.leftover)) << c.leftover;
    }
  }
}

// Only a regular file is read as "BUROLINK.cfg"; a link to one is fine.
TEST(HostileFolder, OnlyARegularFileIsReadAsTheConfiguration) {
  struct Case {
    const char* name;
    std::function<bool(TestPlatform&, const TempDir& outside)> make;
    const char* shown;  // empty: read as the record
  };
  const Case cases[] = {
      {"a FIFO nobody writes",
       [](TestPlatform& t, const TempDir&) {
         // A plain open for reading would wait here for a writer that never comes, and the test
         // would hang instead of failing.
         return mkfifo(t.dir.file("BUROLINK.cfg").c_str(), 0666) == 0;
       },
       "Cannot read BUROLINK.cfg: Not a regular file"},
      {"a link to a FIFO",
       [](TestPlatform& t, const TempDir& o) {
         return mkfifo(o.file("fifo").c_str(), 0666) == 0 &&
                symlink(o.file("fifo").c_str(), t.dir.file("BUROLINK.cfg").c_str()) == 0;
       },
       "Cannot read BUROLINK.cfg: Not a regular file"},
      {"a link to a terminal device",
       [](TestPlatform& t, const TempDir&) {
         // Opening this device can fail by itself when the process has no controlling terminal, so
         // the expected text stops before the reason.
         return symlink("/dev/tty", t.dir.file("BUROLINK.cfg").c_str()) == 0;
       },
       "Cannot read BUROLINK.cfg: "},
      {"a link to /dev/zero",
       [](TestPlatform& t, const TempDir&) {
         // Reading this never reaches an end and would fill the record with zeros, which is also
         // how an untouched record looks. The message is what tells a refusal from a load.
         return symlink("/dev/zero", t.dir.file("BUROLINK.cfg").c_str()) == 0;
       },
       "Cannot read BUROLINK.cfg: Not a regular file"},
      {"a directory",
       [](TestPlatform& t, const TempDir&) {
         return std::filesystem::create_directory(t.dir.file("BUROLINK.cfg"));
       },
       "Cannot read BUROLINK.cfg: Is a directory"},
      {"a link to a regular file",
       [](TestPlatform& t, const TempDir& o) {
         o.write("real.cfg", patternBytes());
         return symlink(o.file("real.cfg").c_str(), t.dir.file("BUROLINK.cfg").c_str()) == 0;
       },
       ""},
  };
  for (const Case& c : cases) {
    TestPlatform t;
    TempDir outside;
    ASSERT_TRUE(c.make(t, outside)) << c.name;
    bool shown = *c.shown != '\0';
    if (shown) t.keys.whenScreenShows("Press any key").type("x");
    ConfigRecord record{};
    loadConfig(t.app, record);
    if (shown) {
      EXPECT_TRUE(t.shows(c.shown)) << c.name << "\n" << t.dump();
      // The key was released only by the message's prompt, so an empty queue shows that the user
      // was really made to acknowledge it.
      EXPECT_TRUE(t.keys.empty()) << c.name;
      // After a refusal the record keeps the zeros it was initialised with, all 624 bytes of them;
      // nothing is half loaded.
      EXPECT_EQ(recordBytes(record), std::string(624, '\0')) << c.name;
    } else {
      EXPECT_FALSE(t.shows("Cannot read")) << c.name;
      EXPECT_EQ(recordBytes(record), patternBytes()) << c.name;
    }
  }
}

}  // namespace

}  // namespace burolink
