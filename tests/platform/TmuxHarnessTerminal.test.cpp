// The tmux harness itself, on ordinary shell commands, so a failing terminal
// test can be told apart from a failing harness.
#include <gtest/gtest.h>

#include "support/Tmux.h"

namespace burolink {

namespace {

TEST(TmuxHarness, RunsACommandInItsDirectoryWithItsEnvironment) {
  if (!TmuxSession::available()) GTEST_SKIP() << TmuxSession::missingMessage();
  TmuxOptions options;
  options.directory = "/tmp";
  options.env = {{"HARNESS_WORD", "it's here"}};
  TmuxSession tmux;
  // The apostrophe in HARNESS_WORD tests that the value reaches the shell unbroken. The read holds
  // the shell open until Enter arrives, so the checks before that do not race with its exit.
  ASSERT_TRUE(tmux.start("/bin/sh -c " + shellQuote("echo \"$HARNESS_WORD in $(pwd)\"; read answer; exit 3"),
                         options))
      << tmux.lastError();
  ASSERT_TRUE(tmux.waitFor("it's here in /tmp", 10)) << tmux.capture();
  EXPECT_FALSE(tmux.exited());
  EXPECT_GT(tmux.programPid(), 0);
  tmux.sendText("x");
  // read returns at the line end, so the text alone would leave the shell waiting.
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForExit(10)) << tmux.capture();
  EXPECT_EQ(tmux.exitStatus(), 3);
  EXPECT_NE(tmux.capture().find("it's here in /tmp"), std::string::npos);  // the screen stays
  EXPECT_TRUE(terminalIsCooked(tmux.terminalSettings())) << tmux.terminalSettings();
}

TEST(TmuxHarness, PaneHasTheRequestedSize) {
  if (!TmuxSession::available()) GTEST_SKIP() << TmuxSession::missingMessage();
  TmuxSession tmux;
  // stty prints rows before columns: 25 rows of 80, the size when no options are passed. The sleep
  // keeps the program running while the screen is watched.
  ASSERT_TRUE(tmux.start("/bin/sh -c " + shellQuote("stty size; sleep 30"))) << tmux.lastError();
  EXPECT_TRUE(tmux.waitFor("25 80", 10)) << tmux.capture();
}

TEST(TmuxHarness, SeesATerminalLeftRaw) {
  if (!TmuxSession::available()) GTEST_SKIP() << TmuxSession::missingMessage();
  TmuxSession tmux;
  // The settings belong to the terminal, not to the shell that changed them, so they outlast its
  // exit.
  ASSERT_TRUE(tmux.start("/bin/sh -c " + shellQuote("stty raw -echo"))) << tmux.lastError();
  ASSERT_TRUE(tmux.waitForExit(10));
  EXPECT_EQ(tmux.exitStatus(), 0);
  EXPECT_FALSE(terminalIsCooked(tmux.terminalSettings())) << tmux.terminalSettings();
}

}  // namespace

}  // namespace burolink
