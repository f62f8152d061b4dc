// The real program in a real terminal, started without "BUROLINK.cfg", with
// the simulated modem on COM2: the search finds it, both screens are typed,
// the answer "Y" saves, and the next start goes straight to the main menu.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config/ConfigRecord.h"
#include "support/TestPlatform.h"
#include "support/Tmux.h"

// POSIX leaves it to the program to declare this; posix_spawn below hands it to the child as its
// environment.
extern char** environ;

namespace burolink {


namespace {

#ifdef BUROSIM_BINARY
constexpr const char* burosimBinary = BUROSIM_BINARY;
#else
// A null path lets the file build without the simulator; the test then skips itself at run time.
constexpr const char* burosimBinary = nullptr;
#endif

// burosim serving a pseudo-terminal whose path is the symlink `link`; ended
// (by its own process id) when the test is done.
class Burosim {
 public:
  bool start(const std::string& binary, const std::string& link, const std::string& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order added: standard output is opened on the file first, then
    // standard error is made a copy of it, so both end up in the output that the test prints on
    // failure.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> words = {binary, "--link", link};
    std::vector<char*> argv;
    // argv points into the strings of words, which therefore must stay alive and unchanged until
    // posix_spawn returns.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int failed = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
      // Zero marks that there is no child, so the destructor sends no signal.
      pid_ = 0;
      return false;
    }
    for (int i = 0; i < 200; ++i) {  // up to 10 s for the link to appear
      struct stat info {};
      // lstat looks at the link itself, so the answer does not depend on what it points to.
      if (lstat(link.c_str(), &info) == 0) return true;
      // A simulator that ends early fails the start at once instead of using up the 10 seconds.
      // This call has also reaped it, so its pid must not be used again.
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = 0;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // pid_ is kept here: the child still runs, and the destructor has to end it.
    return false;
  }

  ~Burosim() {
    if (pid_ <= 0) return;
    // Asks politely first and allows 40 times 50 ms, about 2 seconds, before SIGKILL. The waitpid
    // calls also reap the child, so no zombie is left.
    kill(pid_, SIGTERM);
    for (int i = 0; i < 40; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = 0;
};

// Gives -1 for a file too short to hold a whole record, which matches no real port. memcpy avoids
// reading the number through a pointer that may be misaligned; the bytes are taken in the
// machine's own order.
std::int16_t comPortIn(const std::string& file) {
  std::int16_t port = -1;
  if (file.size() >= sizeof(ConfigRecord)) {
    std::memcpy(&port, file.data() + offsetof(ConfigRecord, comPort), sizeof port);
  }
  return port;
}

class FirstRunTerminal : public ::testing::Test {
 protected:
  TmuxOptions optionsWithModemOnCom2() const {
    TmuxOptions options;
    options.directory = dir.path();
    // COM2 is the simulator's link, and the other ports are switched off, so the search can only
    // succeed there.
    options.env = {{"BUROLINK_COM1", "none"}, {"BUROLINK_COM2", dir.file("modem")},
                   {"BUROLINK_COM3", "none"}, {"BUROLINK_COM4", "none"},
                   {"BUROLINK_LPT1", dir.file("printer.out")}};
    return options;
  }

  void whenShown(TmuxSession& tmux, const std::string& text,
                 std::initializer_list<std::string> keys, double seconds = 10) {
    // A failed ASSERT returns from this helper only: the keys are not sent, but the calling test
    // carries on with its next line.
    ASSERT_TRUE(tmux.waitFor(text, seconds)) << "waiting for " << text << "\n" << tmux.capture();
    tmux.sendKeys(keys);
  }

  void leaveThroughTheExitQuestion(TmuxSession& tmux) {
    whenShown(tmux, "Main Menu", {"x"});
    whenShown(tmux, "Exit BUROLINK?", {"y", "Enter"});
    ASSERT_TRUE(tmux.waitForExit(10)) << tmux.capture();
    EXPECT_EQ(tmux.exitStatus(), 0);
  }

  TempDir dir;
};

TEST_F(FirstRunTerminal, SearchFindsCom2ScreensAreTypedYSavesAndTheNextStartGoesToTheMenu) {
  if (!burosimBinary) {
    GTEST_SKIP() << "burosim is not built (no sim/burosim_main.cpp); first-run terminal test skipped";
  }
  if (!TmuxSession::available()) GTEST_SKIP() << TmuxSession::missingMessage();
  // Declared outside both session blocks, so the simulator outlives the two program runs, and it
  // ends before the fixture removes the directory holding its link.
  Burosim sim;
  ASSERT_TRUE(sim.start(burosimBinary, dir.file("modem"), dir.file("burosim.out")))
      << dir.read("burosim.out");

  {
    TmuxSession tmux;
    ASSERT_TRUE(tmux.start(shellQuote(BUROLINK_BINARY), optionsWithModemOnCom2()))
        << tmux.lastError();
    whenShown(tmux, "Press any key to continue", {"Space"});
    ASSERT_TRUE(tmux.waitFor("FINDING MODEM", 10)) << tmux.capture();
    // Allowed longer than the other steps, as the search has to talk to the modem before this
    // appears.
    ASSERT_TRUE(tmux.waitFor("FOUND A MODEM ON COM2", 20)) << tmux.capture();

    // Hardware: the port found is shown; the dial string is typed anew.
    ASSERT_TRUE(tmux.waitFor("Com Port (1-4):", 15)) << tmux.capture();
    EXPECT_NE(tmux.line(6).find("Com Port (1-4):2 "), std::string::npos) << tmux.capture();
    tmux.sendKeys({"Enter", "C-e"});
    tmux.sendText("ATDT");
    tmux.sendKeys({"Enter", "Escape"});
    // Waiting for the old screen to go keeps the next keys from landing in it.
    ASSERT_TRUE(tmux.waitForGone("HARDWARE", 10)) << tmux.capture();

    // Bureau data: the Equifax number and sign-on code.
    whenShown(tmux, "TRANS UNION", {"C-e"});
    tmux.sendText("1-800-555-0101");
    tmux.sendKeys({"Tab", "C-e"});
    tmux.sendText("482KM35-70");
    tmux.sendKeys({"Enter", "Escape"});

    whenShown(tmux, "Save CFG File?", {"y", "Enter"});
    ASSERT_TRUE(tmux.waitFor("Data Saved!", 10)) << tmux.capture();
    leaveThroughTheExitQuestion(tmux);
  }

  // Read only after the program has exited, so the file is in its final state.
  std::string file = dir.read(configFileName);
  ASSERT_EQ(file.size(), sizeof(ConfigRecord));
  EXPECT_EQ(comPortIn(file), 2);
  // The offset of the Equifax block plus that of the field inside it gives the place in the file;
  // 14 is the length of the number typed.
  EXPECT_EQ(file.substr(offsetof(ConfigRecord, equifax) + offsetof(BureauBlock, phoneNumber), 14),
            "1-800-555-0101");
  EXPECT_EQ(file.substr(offsetof(ConfigRecord, equifax) + offsetof(BureauBlock, password), 10),
            "482KM35-70");
  EXPECT_EQ(file.substr(offsetof(ConfigRecord, dialString), 4), "ATDT");

  {
    TmuxSession tmux;
    // Same directory as before, so this run finds the file the first one saved.
    ASSERT_TRUE(tmux.start(shellQuote(BUROLINK_BINARY), optionsWithModemOnCom2()))
        << tmux.lastError();
    ASSERT_TRUE(tmux.waitFor("Main Menu", 10)) << tmux.capture();
    // The menu is already up at this point, so these two checks cover the screen as it stands, not
    // what may have flashed by earlier.
    EXPECT_EQ(tmux.capture().find("Press any key to continue"), std::string::npos);
    EXPECT_EQ(tmux.capture().find("FINDING MODEM"), std::string::npos);
    leaveThroughTheExitQuestion(tmux);
  }
}

}  // namespace

}  // namespace burolink
