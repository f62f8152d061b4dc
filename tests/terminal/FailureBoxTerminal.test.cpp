// The real binary in tmux, a port it cannot open: the failure line stays
// inside the call's box, the detail box under it tells the whole reason over
// as many rows as it needs, the box waits for any key without offering ESC,
// and after the key the form is back exactly as it was, every cell of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reliability/RealProgram.h"

namespace burolink {

namespace {

using namespace realprogram;
using std::string;

// The pane's rows 2 to 25: row 1 holds the clock.
string belowTheClock(TmuxSession& tmux) {
  string all;
  for (int row = 2; row <= 25; ++row) all += tmux.line(row) + "\n";
  return all;
}

// The detail box's rows under the call's box, their texts joined by blanks.
string detailText(TmuxSession& tmux) {
  string joined;
  for (int row = 20; row <= 24; ++row) {
    string line = tmux.line(row);
    if (tmux.text(row, 3, 1) == "\u2514") break;  // the box's bottom
    std::size_t left = line.find("\u2502");   // the box's sides
    std::size_t right = line.rfind("\u2502");
    if (left == string::npos || right == left) break;
    string inside = line.substr(left + 3, right - left - 3);
    std::size_t first = inside.find_first_not_of(' ');
    if (first == string::npos) continue;
    joined += (joined.empty() ? "" : " ") + inside.substr(first, inside.find_last_not_of(' ') - first + 1);
  }
  return joined;
}

struct Case {
  const char* name;
  string com2;
  string number;
  string reason;  // what the detail box ends with
};

class FailureBoxTerminal : public ::testing::TestWithParam<Case> {};

TEST_P(FailureBoxTerminal, FitsItsFramesWaitsForAnyKeyAndLeavesNothingBehind) {
  if (!TmuxSession::available()) GTEST_SKIP() << TmuxSession::missingMessage();
  const Case& c = GetParam();
  TempDir dir;
  writeDemoConfig(dir);
  TmuxSession tmux;
  ASSERT_TRUE(tmux.start(shellQuote(BUROLINK_BINARY), programOptions(dir, c.com2, dir.file("printer.out"))))
      << tmux.lastError();
  string why = openFormWithApplicant(tmux);
  ASSERT_TRUE(why.empty()) << why;
  const string form = belowTheClock(tmux);
  why = callEquifaxFromTheForm(tmux);
  ASSERT_TRUE(why.empty()) << why;

  const string message = "ERROR! MODEM NOT RESPONDING ERROR #  " + c.number + " ";
  ASSERT_TRUE(tmux.waitFor(message, 30)) << tmux.capture();
  // The message ends in the frame's last column, the row cleared before it.
  EXPECT_EQ(tmux.text(13, 10, 47), "\u2502" + string(56 - 11 - message.size(), ' ') + message + "\u2502")
      << tmux.capture();
  EXPECT_EQ(tmux.capture().find("Press ESC to Abort"), string::npos) << tmux.capture();
  EXPECT_NE(tmux.line(16).find("Press Any Key To Continue"), string::npos) << tmux.capture();
  const string detail = "COM2 = " + c.com2 + ": " + c.reason;
  EXPECT_EQ(detailText(tmux), detail) << "told whole\n" << tmux.capture();

  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForGone(message, 30)) << tmux.capture();
  // Every cell as the form had it, once the form is drawn again.
  EXPECT_TRUE(waitUntil([&] { return belowTheClock(tmux) == form; }, 30))
      << "before the call:\n" << form << "after the key:\n" << belowTheClock(tmux);
  why = leaveFromTheForm(tmux);
  EXPECT_TRUE(why.empty()) << why;
}

// Where most office PCs are: no /dev/lp0, BUROLINK_LPT1 not set. The box
// at A names the device tried and the setting, the reason, the number and
// the fix; ESC and a key go on, and the next screen covers every box.
TEST(PrinterBoxTerminal, WithoutLp0AndTheSettingUnsetNamesWhatWasTried) {
  if (!TmuxSession::available()) GTEST_SKIP() << TmuxSession::missingMessage();
  if (fileExists("/dev/lp0")) GTEST_SKIP() << "this machine has /dev/lp0";
  TempDir dir;
  writeDemoConfig(dir);
  TmuxOptions options = programOptions(dir, "none", "");
  std::vector<std::pair<string, string>> kept;
  for (const auto& variable : options.env)
    if (variable.first != "BUROLINK_LPT1") kept.push_back(variable);
  options.env = kept;
  options.unset.push_back("BUROLINK_LPT1");
  TmuxSession tmux;
  ASSERT_TRUE(tmux.start(shellQuote(BUROLINK_BINARY), options)) << tmux.lastError();
  ASSERT_TRUE(tmux.waitFor("Main Menu", 15)) << tmux.capture();
  tmux.sendText("A");
  ASSERT_TRUE(tmux.waitFor("Printer Is Not Responding", 15)) << tmux.capture();
  ASSERT_TRUE(tmux.waitFor("the default CUPS", 15)) << tmux.capture();
  string told;
  for (int row = 14; row <= 23; ++row) {
    string line = tmux.line(row);
    std::size_t first = line.find_first_not_of(" \u2502");
    if (line.find("\u2502") == string::npos) continue;
    string inside = line.substr(line.find("\u2502") + 3, line.rfind("\u2502") - line.find("\u2502") - 3);
    std::size_t from = inside.find_first_not_of(' ');
    if (from == string::npos || first == string::npos) continue;
    told += (told.empty() ? "" : " ") + inside.substr(from, inside.find_last_not_of(' ') - from + 1);
  }
  EXPECT_EQ(told,
            "LPT1 = /dev/lp0 (BUROLINK_LPT1 is unset): No such file or directory (error 24); set BUROLINK_LPT1, "
            "for instance '|lp' for the default CUPS queue")
      << tmux.capture();
  tmux.sendKeys({"Escape"});
  ASSERT_TRUE(tmux.waitFor("You May Continue", 15)) << tmux.capture();
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitFor("Your Initials?", 15)) << tmux.capture();
  EXPECT_TRUE(waitUntil([&] { return tmux.capture().find("CUPS") == string::npos; }, 10)) << tmux.capture();
  string why = leaveByTheMainMenu(tmux);
  EXPECT_TRUE(why.empty()) << why;
}

const string byIdPath = "/dev/serial/by-id/usb-USRobotics_USR5637_56K_Faxmodem-if00-x";
static_assert(sizeof "/dev/serial/by-id/usb-USRobotics_USR5637_56K_Faxmodem-if00-x" == 61);

INSTANTIATE_TEST_SUITE_P(
    EachLongSetting, FailureBoxTerminal,
    ::testing::Values(Case{"ByIdPath", byIdPath, "53", "no such device (unplugged?)"},
                      Case{"LongUrl", "rfc2217://modem-server.back-office.example.com:99999", "79",
                           "not rfc2217://HOST:PORT or tcp://HOST:PORT"}),
    [](const ::testing::TestParamInfo<Case>& param) { return string(param.param.name); });

}  // namespace

}  // namespace burolink
