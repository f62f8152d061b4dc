// Text from the form, the configuration and the line goes nowhere near a
// shell and never reaches the user's terminal as a control sequence. The
// real program in tmux against burosim: shell metacharacters typed into the
// form, stored in "BUROLINK.cfg" and sent by the bureau; ESC, OSC and BEL
// sent by the bureau while debug mode echoes the line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Sim.h"
#include "reliability/RealProgram.h"
#include "text/TextField.h"

namespace burolink {

namespace {

using namespace realprogram;
using std::string;

// Every way a shell could be talked into running `touch <marker>`.
string shellBait(const string& marker) {
  return ";touch " + marker + ";$(touch " + marker + ")`touch " + marker + "`|touch " + marker +
         "&&touch " + marker + ">" + marker + "\n touch " + marker + " #";
}

// Fits the Equifax fields of "BUROLINK.cfg" (25 and 24 bytes); a shell
// running in the program's directory would make "pwned". The number keeps
// the digits the simulated modem dials by.
const string baitNumber = "1800555$(touch pwned)0101";
const string baitCode = "$(touch pwned)>pwned";

class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!burosimBinary) GTEST_SKIP() << "burosim is not built";
    if (!TmuxSession::available()) GTEST_SKIP() << TmuxSession::missingMessage();
    marker = dir.file("pwned-by-the-line");
    noise = "\r\n" + shellBait(marker) + "\r\n";
    writeDemoConfig(dir, [](ConfigRecord& c) {
      setConfigText(c.equifax.phoneNumber, sizeof c.equifax.phoneNumber, baitNumber);
      setConfigText(c.equifax.password, sizeof c.equifax.password, baitCode);
      c.fieldEndBeep = fileFlag(false);
    });
  }

  // One Equifax report with the bait everywhere, printed to `printer`.
  void pullWithBait(const string& printer) {
    string simError;
    auto sim = startBurosim({"--link", dir.file("modem"), "--log", dir.file("sent.log"),
                                          "--quick", "--noise", noise, "--equifax-number", baitNumber,
                                          "--equifax-code", baitCode}, simError);
    ASSERT_TRUE(sim) << simError;
    TmuxSession tmux;
    ASSERT_TRUE(tmux.start(shellQuote(BUROLINK_BINARY), programOptions(dir, dir.file("modem"), printer)))
        << tmux.lastError();
    // The form keeps letters, digits and blanks of what is typed.
    string why = startEquifaxCall(tmux, ";$(touch pwned)`x`");
    ASSERT_TRUE(why.empty()) << why;
    ASSERT_TRUE(waitForAny(tmux, {"GOT REPORT"}, 120) == "GOT REPORT") << tmux.capture();
    ASSERT_TRUE(tmux.waitForGone("CALLING EQUIFAX", 60)) << tmux.capture();
    why = leaveFromTheForm(tmux);
    EXPECT_TRUE(why.empty()) << why;
    // The code went to the bureau as stored: the call really used the bait.
    EXPECT_NE(readWhole(dir.file("sent.log")).find(baitCode + ",JD,F."), string::npos)
        << readWhole(dir.file("sent.log"));
  }

  // The printer check (a file printer only), then the header, what the
  // bureau sent after its ready prompt (the noise too), and the closing form feed.
  string expectedPrintout(bool withCheck) const {
    return (withCheck ? " \b" : "") + reportHeader() + crLf + noise + sampleReport(Bureau::equifax) + "END OF REPORT\f";
  }

  void expectNothingRan() {
    EXPECT_FALSE(fileExists(marker)) << "a shell ran text from the line";
    EXPECT_FALSE(fileExists(dir.file("pwned"))) << "a shell ran text from the configuration or the form";
  }

  TempDir dir;
  string marker;
  string noise;
};

TEST_F(Shell, BaitInTheFormConfigurationAndLineIsPrintedLiterallyAndNeverRun) {
  pullWithBait(dir.file("printer.txt"));
  if (HasFatalFailure()) return;
  expectNothingRan();
  EXPECT_EQ(readWhole(dir.file("printer.txt")), expectedPrintout(true));
}

// The user's own command gets every job on its standard input, unchanged,
// and is run as written: no arguments added, nothing of the job in it.
TEST_F(Shell, PrinterCommandIsTheUsersSettingAndGetsTheJobOnStandardInput) {
  const string jobs = dir.file("jobs.txt");
  const string calls = dir.file("calls.txt");
  const string command = "|printf '%s %s\\n' \"$0\" \"$#\" >> " + shellQuote(calls) + "; cat >> " +
                         shellQuote(jobs);
  pullWithBait(command);
  if (HasFatalFailure()) return;
  expectNothingRan();
  EXPECT_EQ(readWhole(jobs), expectedPrintout(false));
  std::istringstream lines(readWhole(calls));
  string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    EXPECT_EQ(line, "sh 0") << "the command was run with more than the user's setting";
  }
  EXPECT_GE(count, 1);
}

// The bureau's noise for the debug echo: a title change, bells, a full
// reset, colours, a cleared screen, a cursor report request.
const string nasty = "\x1b]0;HACKED\x07" "\x07\x07" "\x1b" "c" "\x1b[31;1mRED\x1b[0m" "\x1b[2J" "\x9b" "6n" "EOT";

// One of tmux's formats for the pane.
string paneFormat(TmuxSession& tmux, const string& name) {
  string out;
  tmux.tmux({"display-message", "-p", "-t", "main", name}, &out);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The probes can fail: the same bytes written raw to the pane set its
// title and ring its bell.
TEST(ShellProbes, TheNoiseWrittenRawSetsThePaneTitleAndRingsTheBell) {
  if (!TmuxSession::available()) GTEST_SKIP() << TmuxSession::missingMessage();
  TmuxSession tmux;
  ASSERT_TRUE(tmux.start("printf %s " + shellQuote(nasty))) << tmux.lastError();
  ASSERT_TRUE(tmux.waitForExit(10));
  EXPECT_TRUE(waitUntil([&] { return paneFormat(tmux, "#{pane_title}") == "HACKED"; }, 10));
  EXPECT_TRUE(waitUntil([&] { return paneFormat(tmux, "#{window_bell_flag}") == "1"; }, 10));
}

// Debug mode echoes the line in the cells: the pane keeps its title, rings
// no bell, and shows the bytes as glyphs.
TEST_F(Shell, DebugEchoShowsControlBytesAsGlyphsAndTheTerminalObeysNone) {
  writeDemoConfig(dir, [](ConfigRecord& c) { c.fieldEndBeep = fileFlag(false); });
  string simError;
  auto sim = startBurosim({"--link", dir.file("modem"), "--quick", "--noise", nasty}, simError);
  ASSERT_TRUE(sim) << simError;
  TmuxSession tmux;
  ASSERT_TRUE(tmux.start(shellQuote(BUROLINK_BINARY),
                         programOptions(dir, dir.file("modem"), dir.file("printer.txt"))))
      << tmux.lastError();
  auto format = [&tmux](const string& name) { return paneFormat(tmux, name); };
  ASSERT_TRUE(tmux.waitFor("Main Menu", 15)) << tmux.capture();
  const string title = format("#{pane_title}");
  const string alternate = format("#{alternate_on}");
  ASSERT_NE(title, "HACKED");
  // Ctrl+D, then ESC and ESC again at the exit question: the menu comes back
  // on the debug desktop.
  tmux.sendKeys({"C-d", "Escape"});
  ASSERT_TRUE(tmux.waitFor("Exit BUROLINK?", 15)) << tmux.capture();
  tmux.sendKeys({"Escape"});
  ASSERT_TRUE(tmux.waitFor("DEBUG MODE", 15)) << tmux.capture();

  string why = startEquifaxCall(tmux);
  ASSERT_TRUE(why.empty()) << why;
  // ESC as its arrow, BEL as its bullet, the rest as the letters they are.
  const string glyphs = "\u2190]0;HACKED\u2022\u2022\u2022\u2190c\u2190[31;1mRED";
  bool shown = waitUntil([&] { return tmux.capture().find(glyphs) != string::npos; }, 60);
  string screen = tmux.capture();
  EXPECT_TRUE(shown) << screen;
  ASSERT_TRUE(waitForAny(tmux, {"GOT REPORT"}, 120) == "GOT REPORT") << tmux.capture();
  ASSERT_TRUE(tmux.waitForGone("CALLING EQUIFAX", 60)) << tmux.capture();

  EXPECT_EQ(format("#{pane_title}"), title) << "the line set the terminal's title";
  EXPECT_EQ(format("#{window_bell_flag}"), "0") << "the line rang the terminal's bell";
  EXPECT_EQ(format("#{alternate_on}"), alternate) << "the line reset the terminal";
  why = leaveFromTheForm(tmux);
  EXPECT_TRUE(why.empty()) << why;
}

}  // namespace

}  // namespace burolink
