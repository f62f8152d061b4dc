// The cursor as the operator sees it through tmux, for each terminal type an
// office is likely to run: hidden in the menus, shown at the field while a
// field waits for a key, and shown again after it was hidden.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "support/TestPlatform.h"
#include "support/Tmux.h"

namespace burolink {

namespace {

std::string minimalConfig() {
  std::string bytes(624, '\0');
  bytes[352] = 2;  // comPort, little-endian
  return bytes;
}

// Polls tmux's cursor flag until it is as wanted.
bool cursorBecomes(TmuxSession& tmux, bool shown, double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (tmux.cursorShown() == shown) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return tmux.cursorShown() == shown;
}

bool cursorReaches(TmuxSession& tmux, std::pair<int, int> place, double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (tmux.cursorPosition() == place) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return tmux.cursorPosition() == place;
}

struct TerminalType {
  const char* term;
  bool canHide;  // vt100 has no civis: its cursor always shows
};

void PrintTo(const TerminalType& type, std::ostream* out) { *out << type.term; }

class CursorTerminal : public ::testing::TestWithParam<TerminalType> {};

TEST_P(CursorTerminal, ShownAtTheFieldWhileItWaitsAndHiddenInTheMenu) {
  if (!TmuxSession::available()) GTEST_SKIP() << TmuxSession::missingMessage();
  const TerminalType type = GetParam();
  TempDir dir;
  dir.write("BUROLINK.cfg", minimalConfig());
  TmuxOptions options;
  options.directory = dir.path();
  options.term = type.term;
  options.env = {{"BUROLINK_COM1", "none"}, {"BUROLINK_COM2", "none"}, {"BUROLINK_COM3", "none"},
                 {"BUROLINK_COM4", "none"}, {"BUROLINK_LPT1", dir.file("printer.out")},
                 {"LC_ALL", "C.UTF-8"}};
  TmuxSession tmux;
  ASSERT_TRUE(tmux.start(shellQuote(BUROLINK_BINARY), options)) << tmux.lastError();
  ASSERT_TRUE(tmux.waitFor("Main Menu", 10)) << tmux.capture();
  if (type.canHide) {
    EXPECT_TRUE(cursorBecomes(tmux, false, 5)) << "the menu shows a cursor";
  }

  // Twice: the second time the field follows a hidden cursor again.
  for (int round = 1; round <= 2; ++round) {
    tmux.sendText("A");
    ASSERT_TRUE(tmux.waitFor("Your Initials?", 10)) << tmux.capture();
    EXPECT_TRUE(cursorBecomes(tmux, true, 5)) << "round " << round << ": no cursor in the initials field";
    EXPECT_TRUE(cursorReaches(tmux, {11, 43}, 5)) << "round " << round << ": cursor at "
                                                 << tmux.cursorPosition().first << ","
                                                 << tmux.cursorPosition().second;
    tmux.sendText("J");
    EXPECT_TRUE(cursorReaches(tmux, {11, 44}, 5)) << "round " << round << ": the cursor did not follow the typing";
    EXPECT_TRUE(tmux.cursorShown());
    tmux.sendKeys({"Escape"});
    ASSERT_TRUE(tmux.waitForGone("Your Initials?", 10)) << tmux.capture();
    if (type.canHide) {
      EXPECT_TRUE(cursorBecomes(tmux, false, 5)) << "round " << round << ": the menu shows a cursor";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachTerminalType, CursorTerminal,
                         ::testing::Values(TerminalType{"tmux-256color", true}, TerminalType{"screen-256color", true},
                                           TerminalType{"screen", true}, TerminalType{"xterm-256color", true},
                                           TerminalType{"linux", true}, TerminalType{"vt100", false}),
                         [](const ::testing::TestParamInfo<TerminalType>& param) {
                           std::string name;
                           for (const char* c = param.param.term; *c; ++c) name += *c == '-' ? '_' : *c;
                           return name;
                         });

}  // namespace

}  // namespace burolink
