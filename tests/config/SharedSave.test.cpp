// "BUROLINK.cfg" saved by several operators of one folder: a save never
// writes over a change it did not load (the operator is shown who made it
// and when, and reloads or overwrites), and saves at the same moment each
// get their turn under the folder's lock.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "config/ConfigBytes.h"
#include "config/ConfigFile.h"
#include "config/ConfigScreens.h"
#include "system/Files.h"
#include "support/TestPlatform.h"
#include "text/TextField.h"

namespace burolink {

namespace {

using std::string;

// One operator's screen: its own copy loaded from the folder.
struct Operator {
  ConfigRecord record{};
  files::FileStamp loaded;
  void load(TestPlatform& t) { loadConfig(t.app, record, loaded); }
};

TEST(SharedSave, AChangeSavedMeanwhileIsShownAndTheOperatorChooses) {
  struct Case {
    const char* name;
    void (*answer)(ScriptedKeyboard& keys);
    ConfigSave result;
    char onDisk;   // whose dial string the file holds after B's save: 'A' or 'B'
    char inB;      // whose B's screen holds afterwards
    const char* shown;
  };
  const Case cases[] = {
      {"F1 reloads A's", [](ScriptedKeyboard& k) { k.fn(1); }, ConfigSave::reloaded, 'A', 'A', "Data Reloaded"},
      {"F2 overwrites A's", [](ScriptedKeyboard& k) { k.fn(2); }, ConfigSave::saved, 'B', 'B', "Data Saved!"},
      {"ESC saves nothing", [](ScriptedKeyboard& k) { k.escape(); }, ConfigSave::left, 'A', 'B', "Data is not saved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPlatform t;
    ConfigRecord start{};
    setDefaultConfig(start);
    ASSERT_EQ(writeConfigFile(t.app, start), 0);
    Operator a, b;
    a.load(t);
    b.load(t);
    assignText(a.record.dialString, "ATDT-A");
    assignText(b.record.dialString, "ATDT-B");
    t.keys.type("Y").enter();
    ASSERT_EQ(saveConfigDialog(t.app, a.record, a.loaded), ConfigSave::saved);

    t.keys.type("Y").enter().whenScreenShows("BUROLINK.CFG WAS CHANGED");
    c.answer(t.keys);
    EXPECT_EQ(saveConfigDialog(t.app, b.record, b.loaded), c.result);
    EXPECT_TRUE(t.shows("by " + files::ownerNameOf(files::stampOf(t.dir.path(), configFileName)) + " on "))
        << t.dump();
    EXPECT_TRUE(t.shows("F1 = RELOAD   F2 = OVERWRITE   ESC = DO NOT SAVE")) << t.dump();
    EXPECT_TRUE(t.shows(c.shown)) << t.dump();
    ConfigRecord onDisk{};
    loadConfig(t.app, onDisk);
    EXPECT_EQ(storedText(onDisk.dialString).substr(0, 6), string("ATDT-") + c.onDisk);
    EXPECT_EQ(storedText(b.record.dialString).substr(0, 6), string("ATDT-") + c.inB);
    // What B now holds is what the disk holds, or B's own unsaved edit.
    if (c.result != ConfigSave::left) {
      t.keys.type("Y").enter();
      EXPECT_EQ(saveConfigDialog(t.app, b.record, b.loaded), ConfigSave::saved) << "B's screen is up to date with the file";
    }
  }
}

// In the configuration menu: a colleague saves while this operator decides;
// F1 brings the colleague's settings into the menu, which stays open.
TEST(SharedSave, ReloadingComesBackToTheMenuWithTheColleaguesSettings) {
  TestPlatform t;
  ConfigRecord start{};
  setDefaultConfig(start);
  ASSERT_EQ(writeConfigFile(t.app, start), 0);
  ConfigRecord colleague = start;
  assignText(colleague.dialString, "ATDP");
  bool saved = false;
  t.idle.onTick.push_back([&](double) {
    if (!saved && t.shows("Save CFG File?")) saved = writeConfigFile(t.app, colleague) == 0;
  });
  t.keys.whenScreenShows("Edit Configuration File Menu").type("a");
  t.keys.whenScreenShows("HARDWARE").type("3").enter().escape();
  t.keys.whenScreenShows("Edit Configuration File Menu").type("x");
  t.keys.whenScreenShows("Save CFG File?").after(0.5).type("y").enter();
  t.keys.whenScreenShows("BUROLINK.CFG WAS CHANGED").fn(1);
  t.keys.whenScreenShows("Data Reloaded").whenScreenShows("Edit Configuration File Menu").type("a");
  t.keys.whenScreenShows("HARDWARE").escape();
  t.keys.whenScreenShows("Edit Configuration File Menu").type("x");
  t.keys.whenScreenShows("Save CFG File?").enter();
  configMenu(t.app);
  EXPECT_TRUE(saved);
  EXPECT_TRUE(t.keys.empty()) << t.dump();
  EXPECT_EQ(t.dir.read(configFileName), recordBytes(colleague)) << "the colleague's save stands";
}

// A first run's record meets a file another operator saved meanwhile.
TEST(SharedSave, AFileThatAppearedDuringTheFirstRunIsNotOverwrittenUnasked) {
  TestPlatform t;
  ConfigRecord mine{};
  setDefaultConfig(mine);
  t.dir.write(configFileName, patternBytes());
  t.keys.type("Y").enter().whenScreenShows("BUROLINK.CFG WAS CHANGED").escape();
  EXPECT_EQ(saveConfigDialog(t.app, mine), ConfigSave::left);
  EXPECT_EQ(t.dir.read(configFileName), patternBytes());
}

// Two processes saving again and again at the same moment: every save
// succeeds, and the file is always one of them whole.
TEST(SharedSave, SavesAtTheSameMomentAllSucceedInTurn) {
  TempDir dir;
  constexpr int rounds = 150;
  pid_t children[2];
  for (int child = 0; child < 2; ++child) {
    children[child] = fork();
    ASSERT_GE(children[child], 0);
    if (children[child] == 0) {
      const string mine(624, static_cast<char>('a' + child));
      int failures = 0;
      for (int i = 0; i < rounds; ++i) failures += files::replaceAtomically(dir.path(), configFileName, mine.data(), mine.size()) != 0;
      _exit(failures == 0 ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
  }
  string whole = dir.read(configFileName);
  EXPECT_TRUE(whole == string(624, 'a') || whole == string(624, 'b'));
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    string name = entry.path().filename();
    EXPECT_TRUE(name == configFileName || name == files::lockNameOf(configFileName)) << name << " was left";
  }
}

// A save waits for the lock another save holds, and then goes on.
TEST(SharedSave, ASaveWaitsItsTurnWhileTheLockIsHeld) {
  TempDir dir;
  ASSERT_EQ(files::replaceAtomically(dir.path(), configFileName, "old", 3), 0);
  int holder = open(dir.file(files::lockNameOf(configFileName)).c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  bool untouchedWhileHeld = false;
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    untouchedWhileHeld = dir.read(configFileName) == "old";
    close(holder);
  });
  EXPECT_EQ(files::replaceAtomically(dir.path(), configFileName, "new", 3), 0);
  release.join();
  EXPECT_TRUE(untouchedWhileHeld) << "it wrote without the lock";
  EXPECT_EQ(dir.read(configFileName), "new");
}

}  // namespace

}  // namespace burolink
