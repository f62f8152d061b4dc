/*
 * Checks how the program deals with a printer that does not answer: the lines of the fault box,
 * the choice between another try and going on without printing, and the text that explains the
 * cause. Most tests set the simulated printer to fail a number of checks, script the keys for the
 * boxes and then count the checks made and the bytes sent. One test uses the real printer class
 * with a device path that does not exist, to see its own explanation on the screen.
 */
#include "shell/PrinterCheck.h"

#include <gtest/gtest.h>

#include <string>

#include "printer/LinuxPrinter.h"
#include "print/Reprint.h"
#include "support/ProgressLine.h"
#include "support/TestPlatform.h"
#include "ui/App.h"

namespace burolink {

namespace {

struct Placed {
  int row;
  int column;
  std::string text;
};

// The whole text is compared, but the colours only at its first cell. The column must be greater
// than 1, because the cell to its left is read as well.
void expectRedOnGrey(TestPlatform& t, const Placed& p, const std::string& label) {
  EXPECT_EQ(t.text(p.row, p.column, static_cast<int>(p.text.size())), p.text) << label << "\n" << t.dump();
  EXPECT_EQ(t.foreground(p.row, p.column), 4) << label;
  EXPECT_EQ(t.background(p.row, p.column), 7) << label;
  // the text starts exactly there: the cell before it is the box's blank
  EXPECT_EQ(t.text(p.row, p.column - 1, 1), " ") << label;
}

// Only the four corners are looked at, so the edges between them are not covered. Rows and columns
// count from 1.
void expectFrame(TestPlatform& t, int top, int left, int bottom, int right) {
  EXPECT_EQ(t.text(top, left, 1), "\xDA");
  EXPECT_EQ(t.text(top, right, 1), "\xBF");
  EXPECT_EQ(t.text(bottom, left, 1), "\xC0");
  EXPECT_EQ(t.text(bottom, right, 1), "\xD9");
  EXPECT_EQ(t.foreground(top, left), 0);
  EXPECT_EQ(t.background(top, left), 7);
  EXPECT_EQ(t.foreground(bottom, right), 0);
}

TEST(PrinterCheck, FaultBoxShowsTheLinesForEachErrorNumber) {
  struct Case {
    int number;
    std::string first;
    std::string second;
  };
  // Errors 24 and 25 share their lines, and a number without lines of its own is put into the
  // first line. The second line is expected at column 24, so the two blanks before "Please Load
  // The Printer" move its words to column 26.
  const Case cases[] = {
      {24, "Printer Is Not Responding", "Check To See That It Is online"},
      {25, "Printer Is Not Responding", "Check To See That It Is online"},
      {27, "Printer Is Out Of Paper", "  Please Load The Printer"},
      {77, "Printer Command Not Found", "Check BUROLINK_LPT1 And The PATH"},
      {57, "Unknown ERROR # 57", "Write down the error number"},
      {61, "Unknown ERROR # 61", "Write down the error number"},
  };
  for (const Case& c : cases) {
    TestPlatform t;
    // The key is queued before the box opens. Any key but ESC must come back as tryAgain.
    t.keys.type("x");
    std::string label = "error " + std::to_string(c.number);
    EXPECT_EQ(printerErrorDialog(t.app, c.number), PrinterChoice::tryAgain) << label;
    expectFrame(t, 5, 5, 11, 75);
    expectRedOnGrey(t, {6, 26, c.first}, label);
    expectRedOnGrey(t, {8, 24, c.second}, label);
    expectRedOnGrey(t, {9, 24, "Then Press Any Key To Continue"}, label);
    expectRedOnGrey(t, {10, 16, "Or Press Esc Twice To Continue Without Printer"}, label);
    EXPECT_EQ(t.text(6, 26 + static_cast<int>(c.first.size()), 1), " ") << label;
    EXPECT_EQ(t.screen().foreground(), 0);  // left black on grey
    EXPECT_EQ(t.screen().background(), 7);
  }
}

TEST(PrinterCheck, ReadyPrinterGetsOnlyBlankAndBackspace) {
  TestPlatform t;
  EXPECT_TRUE(checkPrinter(t.app));
  // A ready printer is sent a blank and then a backspace, which takes the position back to where
  // it was. Nothing more may go out, as a report could follow.
  EXPECT_EQ(t.printer.output, " \b");
  EXPECT_EQ(t.printer.checks, 1);
  EXPECT_FALSE(t.shows("Printer Is"));
}

TEST(PrinterCheck, EachKeyButEscTriesAgainUntilThePrinterAnswers) {
  // The printer fails the given number of checks and then answers, so 1 failure makes 2 checks and
  // 3 failures make 4. Each box needs one key, and the blank and backspace go out once, after the
  // check that succeeds.
  for (int failures : {1, 3}) {
    TestPlatform t;
    t.printer.checkFailure = 24;
    t.printer.failChecks = failures;
    for (int i = 0; i < failures; ++i) t.keys.whenScreenShows("Printer Is Not Responding").type("a");
    EXPECT_TRUE(checkPrinter(t.app)) << failures;
    EXPECT_EQ(t.printer.checks, failures + 1);
    EXPECT_TRUE(t.keys.empty());
    EXPECT_EQ(t.printer.output, " \b");
  }
}

TEST(PrinterCheck, EscTwiceGoesOnWithoutThePrinterAndLeavesTheSecondBox) {
  TestPlatform t;
  t.printer.checkFailure = 27;
  // With 100 failures in store another try would fail too. The single check counted below
  // therefore shows that ESC left the loop at once.
  t.printer.failChecks = 100;
  t.keys.whenScreenShows("Printer Is Out Of Paper").escape();
  t.keys.whenScreenShows("You May Continue").escape();
  EXPECT_FALSE(checkPrinter(t.app));
  EXPECT_EQ(t.printer.checks, 1);
  EXPECT_TRUE(t.keys.empty());
  // The second box ends at row 10 and the first at row 11. It is drawn over the first without
  // clearing the screen, which is why the old bottom edge is expected to remain.
  expectFrame(t, 5, 5, 10, 75);
  expectRedOnGrey(t, {7, 10, "You May Continue But The Program Will Not Work Correctly"}, "second box");
  expectRedOnGrey(t, {8, 26, "Press Any Key To Continue"}, "second box");
  EXPECT_FALSE(t.shows("Printer Is Out Of Paper"));
  EXPECT_EQ(t.text(11, 5, 1), "\xC0");  // the first box's bottom edge is still there
  EXPECT_EQ(t.screen().foreground(), 0);
  EXPECT_EQ(t.screen().background(), 7);
  // The blank and backspace belong to a check that succeeds, so a printer given up on gets no
  // bytes at all.
  EXPECT_EQ(t.printer.output, "");
}

TEST(PrinterCheck, AnyKeyAfterOneEscAlsoGoesOn) {
  TestPlatform t;
  t.printer.checkFailure = 57;
  t.printer.failChecks = 100;
  // Only the first box tells ESC from other keys. In the second any key goes on, and none of them
  // leads back to another try.
  t.keys.whenScreenShows("Unknown ERROR # 57").escape();
  t.keys.whenScreenShows("You May Continue").type("y");
  EXPECT_FALSE(checkPrinter(t.app));
  EXPECT_EQ(t.printer.checks, 1);
}

// Without /dev/lp0 and with BUROLINK_LPT1 unset, the box says which printer
// was tried, why it failed, the number and the fix, under the box's own three lines.
TEST(PrinterCheck, TheBoxNamesThePrinterTheReasonTheNumberAndTheFix) {
  TestPlatform t;
  LinuxPrinter absent(PrinterSetting{"/dev/burolink-no-such-lp0", false}, 300);
  // The test platform's own app is tied to the simulated printer. This second platform borrows the
  // terminal, keys and clock but takes the real printer, and it has a screen of its own, so the
  // checks below must read that one.
  Platform platform{Screen{}, t.terminal, t.keys, t.clock, t.idle, t.absentSerial, absent, t.dir.path()};
  App app(platform);
  t.keys.escape().type("y");  // ESC in the fault box, any key in the next
  EXPECT_FALSE(checkPrinter(app));
  const Screen& screen = platform.screen;
  // The explanation is longer than a row, so its rows are compared as one text. They begin at row
  // 14, below the top edge at row 13, which leaves the fault box in rows 5 to 11 uncovered.
  EXPECT_EQ(boxRowsText(screen, 14),
            "LPT1 = /dev/burolink-no-such-lp0 (BUROLINK_LPT1 is unset): No such file or directory (error 24); "
            "set BUROLINK_LPT1, for instance '|lp' for the default CUPS queue");
  EXPECT_EQ(screen.text(13, 3, 1), "\xDA");
}

TEST(PrinterCheck, EveryFailureTextCarriesTheNumber) {
  TestPlatform t;
  // A printer that has nothing to tell still leaves the number, so the text is never empty.
  EXPECT_EQ(printerFailureText(t.printer, 24), "error 24") << "a printer with nothing to tell";
  t.printer.told = {"LPT1 = |false (BUROLINK_LPT1)", "the command ended with exit status 1", printerSettingFix, true};
  // The parts come in a fixed order: the printer and its setting, a colon, the reason, the number
  // in brackets, then the advice after a semicolon.
  EXPECT_EQ(printerFailureText(t.printer, 25),
            "LPT1 = |false (BUROLINK_LPT1): the command ended with exit status 1 (error 25); " +
                std::string(printerSettingFix));
  // The last value of told is true for a print command and false for a device. A reprint through a
  // command that failed must speak of the command, even though its number is a printer error.
  const std::string reprinted = reprintFailureText(t.printer, 25);
  EXPECT_EQ(reprinted.rfind("the print command failed (error 25): LPT1 = |false", 0), 0u) << reprinted;
  EXPECT_EQ(reprinted.find("device fault"), std::string::npos) << reprinted;
  t.printer.told = {"LPT1 = /dev/lp0 (BUROLINK_LPT1 is unset)", "No such file or directory", printerSettingFix, false};
  EXPECT_EQ(reprintFailureText(t.printer, 24),
            "the printer is not responding (error 24): LPT1 = /dev/lp0 (BUROLINK_LPT1 is unset): No such file or "
            "directory; " + std::string(printerSettingFix));
}

// A key tries the printer again on a clean screen: no box of the last try stays.
TEST(PrinterCheck, EachTryBeginsOnTheDesktopAlone) {
  TestPlatform t;
  t.printer.checkFailure = 24;
  t.printer.failChecks = 1;
  // Seven characters, sixty letters and sixteen more make a name of 83, which is wider than the 80
  // columns. The explanation therefore takes several rows, and a clean-up that counted on a short
  // one would leave some behind.
  t.printer.told = {"LPT1 = " + std::string(60, 'p') + " (BUROLINK_LPT1)", "No such file or directory", printerSettingFix, false};
  t.keys.whenScreenShows("Printer Is Not Responding").type("a");
  EXPECT_TRUE(checkPrinter(t.app));
  // Rows 2 to 24 must hold nothing but the shaded desktop character, so any trace of either box
  // fails here.
  for (int row = 2; row <= 24; ++row) EXPECT_EQ(t.row(row), std::string(80, '\xB0')) << row;
}

}  // namespace

}  // namespace burolink
