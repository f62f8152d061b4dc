/*
 * Follows the program from its command line to its closing screen. Start-up splits the words, sets
 * the shared variables and loads the configuration or enters the first-run set-up, the menu then
 * runs until the exit question is answered with yes, and the closing screen marks the program as
 * ended. The tests call these steps one by one and then together through runProgram, with scripted
 * keys in place of a user. Those that need the menu write a configuration file first, since
 * start-up would otherwise ask for one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Version.h"
#include "config/ConfigRecord.h"
#include "shell/Program.h"
#include "support/TestPlatform.h"
#include "ui/Desktop.h"
#include "ui/Primitives.h"

namespace burolink {

namespace {

// A configuration file, so start-up loads it instead of entering first-run set-up.
void writeConfig(TestPlatform& t, std::int16_t comPort = 2) {
  // Apart from the port the record stays all zero, and its raw bytes are the file. The record must
  // be written before startUp is called.
  ConfigRecord record{};
  record.comPort = comPort;
  t.dir.write(configFileName, std::string(reinterpret_cast<const char*>(&record), sizeof record));
}

class CountingSerial : public AbsentSerial {
 public:
  // Closing is only counted, so a test can tell whether the port was closed once, twice or not at
  // all.
  void closePort() override { ++closes; }
  int closes = 0;
};

// Blanks before the first word are skipped, but between words each one separates: "a  b" gives
// three words, the middle one empty. A single blank at the end adds no word. Quotes keep blanks
// together and may open inside a word, and a closing quote ends the word, so "a b"c in that form
// gives two.
TEST(Program, SplitCommandLine) {
  struct Case {
    std::string tail;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"    ", {}},
      {"/FILE", {"/FILE"}},
      {"   /file", {"/file"}},
      {"a b", {"a", "b"}},
      {"a  b", {"a", "", "b"}},
      {"a   b", {"a", "", "", "b"}},
      {"\"a b\" c", {"a b", "c"}},
      {"\"a b\"c", {"a b", "c"}},
      {"\"/FILE\"", {"/FILE"}},
      {"\"\"", {""}},
      {"x\"y z\"", {"xy z"}},
      {"\"open quote", {"open quote"}},
      {"a ", {"a"}},
      {"one two three four five six seven", {"one", "two", "three", "four", "five", "six",
                                             "seven"}},
  };
  for (const Case& c : cases) {
    // The list starts with a word in it, so a split that only appended would fail, also for an
    // empty line.
    std::vector<std::string> words{"left over"};
    EXPECT_EQ(splitCommandLine(c.tail, words), static_cast<int>(c.words.size())) << c.tail;
    EXPECT_EQ(words, c.words) << c.tail;
  }
}

TEST(Program, StartUpTurnsOnCaptureForTheWordFile) {
  struct Case {
    std::string tail;
    bool captureToFile;
  };
  // The word must match as a whole, in capitals or not. "/FILEX" is too long, and the quoted
  // "/FILE " keeps its blank and therefore differs.
  for (const Case& c : {Case{"/file", true}, Case{"/FILE", true}, Case{"/FiLe", true},
                        Case{"\"/FILE\"", true}, Case{"x  /file", true}, Case{"/FILEX", false},
                        Case{"/FIL", false}, Case{"FILE", false}, Case{"", false}, Case{"\"/FILE \"", false}}) {
    TestPlatform t;
    writeConfig(t);
    // The flag is on beforehand, so the cases without the word show that start-up also turns it
    // off.
    t.app.vars.captureToFile = true;
    RunRecords records;
    EXPECT_TRUE(startUp(t.app, records, c.tail)) << c.tail;
    EXPECT_EQ(t.app.vars.captureToFile, c.captureToFile) << c.tail;
    EXPECT_EQ(t.app.vars.captureByFileWord, c.captureToFile) << c.tail;
  }
}

TEST(Program, StartUpSetsTheProgramWideVariablesAndLoadsTheConfiguration) {
  TestPlatform t;
  writeConfig(t, 3);
  // Debug mode, the colour and the old text are left over on purpose. Start-up has to clear the
  // flag and the screen and may not rely on a fresh state.
  t.app.vars.debugMode = true;
  setColour(t.app, 7, 4);
  printAt(t.app, 5, 5, "old text");
  RunRecords records;
  EXPECT_TRUE(startUp(t.app, records, ""));
  EXPECT_EQ(t.app.vars.titleLine, programAndVersion);
  EXPECT_EQ(t.app.vars.crLf, "\r\n");
  EXPECT_EQ(t.app.vars.formFeedChar, "\f");
  EXPECT_EQ(t.app.vars.dc3Char, "\x13");
  EXPECT_FALSE(t.app.vars.debugMode);
  EXPECT_EQ(records.config.comPort, 3);
  EXPECT_FALSE(t.shows("old text"));
  EXPECT_FALSE(t.app.vars.programEnded);
}

TEST(Program, MonochromeFollowsTheTerminalsColours) {
  struct Case {
    bool colours;
    bool monochrome;
    int dim, bright;
  };
  // Without colours the dim and bright shades fall back to 0 and 7, as the upper eight colours (8
  // and 15 here) are used only on a colour terminal.
  for (Case c : {Case{false, true, 0, 7}, Case{true, false, 8, 15}}) {
    TestPlatform t;
    t.terminal.colours = c.colours;
    // The detection is asked directly, before start-up has run, so it may depend only on the
    // terminal and not on the stored variable.
    EXPECT_EQ(detectMonochrome(t.app), c.monochrome);
    writeConfig(t);
    RunRecords records;
    startUp(t.app, records, "");
    EXPECT_EQ(t.app.vars.monochrome, c.monochrome);
    EXPECT_EQ(t.app.vars.dimColour, c.dim);
    EXPECT_EQ(t.app.vars.brightColour, c.bright);
  }
}

TEST(Program, ClosingScreenCells) {
  TestPlatform t;
  setColour(t.app, 0, 7);
  // The 160 letters are two rows' worth of old text, which the closing screen has to wipe.
  printAt(t.app, 2, 1, std::string(160, 'Z'));
  showClosingScreen(t.app);
  // The title takes 17 cells: one blank, the 13 characters of name and version, and three blanks.
  // The remaining 63 cells fill row 1 up to column 80. A version text of another length would
  // shift these numbers.
  EXPECT_EQ(t.text(1, 1, 17), std::string(" ") + programAndVersion + "   ");
  // 0x47 is light grey on red, and the rest of the row is 0x70, black on light grey.
  for (int column = 1; column <= 17; ++column) EXPECT_EQ(t.screen().cell(1, column).attr, 0x47);
  EXPECT_EQ(t.text(1, 18, 63), std::string(63, ' '));
  for (int column = 18; column <= 80; ++column) EXPECT_EQ(t.screen().cell(1, column).attr, 0x70);
  for (int row = 2; row <= 25; ++row) {
    EXPECT_EQ(t.row(row), std::string(80, ' ')) << row;
    EXPECT_EQ(t.screen().cell(row, 1).attr, 0x07) << row;
    EXPECT_EQ(t.screen().cell(row, 80).attr, 0x07) << row;
  }
  // The cursor is left at the start of row 3, below the title and one blank row.
  EXPECT_EQ(t.screen().cursorRow(), 3);
  EXPECT_EQ(t.screen().cursorColumn(), 1);
  EXPECT_TRUE(t.app.vars.programEnded);
}

TEST(Program, MainMenuFrameAndEscLeadToTheExitQuestion) {
  TestPlatform t;
  writeConfig(t);
  RunRecords records;
  ASSERT_TRUE(startUp(t.app, records, ""));
  // Each condition holds for the next key, so the y waits until the question is on the screen. If
  // the menu did not open the question after ESC, the script would not be used up.
  t.keys.whenScreenShows("Main Menu").escape().whenScreenShows("Exit BUROLINK?").type("y").enter();
  runMainMenu(t.app, records);
  EXPECT_TRUE(t.keys.empty());
  // The exit box stands below the menu, which is still on the screen.
  EXPECT_EQ(t.text(4, 9, 1), "\xDA");
  EXPECT_EQ(t.text(4, 41, 1), "\xBF");
  EXPECT_EQ(t.text(9, 9, 1), "\xC0");
  EXPECT_EQ(t.text(9, 41, 1), "\xD9");
  EXPECT_EQ(t.text(4, 21, 9), "Main Menu");
  EXPECT_EQ(t.text(5, 10, 31), " A) Input Customer Information ");
  EXPECT_EQ(t.text(6, 10, 31), " B) Edit Configuration File    ");
  EXPECT_EQ(t.text(8, 10, 31), " X) Exit                       ");
  EXPECT_EQ(t.screen().cell(5, 10).attr, 0x07);
  EXPECT_EQ(t.screen().cell(8, 10).attr, 0x70);
  EXPECT_EQ(t.text(25, 1, 13), programAndVersion);
  EXPECT_EQ(t.screen().cell(3, 1).attr, 0x17);
  EXPECT_EQ(t.text(13, 31, 14), "Exit BUROLINK?");
}

TEST(Program, WholeRunBackToTheMenuThenExitThroughTheClosingScreen) {
  // The serial port is declared before the platform that is given its address, so it is destroyed
  // after it.
  CountingSerial serial;
  TestPlatform t(&serial);
  writeConfig(t);
  t.keys.whenScreenShows("Main Menu").code('x');  // exit question, Enter on N: menu again
  t.keys.whenScreenShows("Exit BUROLINK?").enter();
  t.keys.whenScreenShows("Main Menu").escape();   // ESC: question, ESC: menu again
  t.keys.whenScreenShows("Exit BUROLINK?").escape();
  // Ctrl+D changes the debug flag, but the words appear only when the menu is drawn again. That is
  // why the next X is pressed first and its question answered with n before the script waits for
  // DEBUG MODE.
  t.keys.whenScreenShows("Main Menu").code(4);     // Ctrl+D, shown at the next draw
  t.keys.code('X').whenScreenShows("Exit BUROLINK?").type("n").enter();
  t.keys.whenScreenShows("DEBUG MODE").code('x').whenScreenShows("Exit BUROLINK?").type("y");
  t.keys.enter();
  EXPECT_EQ(runProgram(t.app, "/file"), 0);
  EXPECT_TRUE(t.keys.empty());
  // Going back to the menu three times must not close the port. It is closed once, on the way out.
  EXPECT_EQ(serial.closes, 1);
  EXPECT_TRUE(t.app.vars.programEnded);
  EXPECT_EQ(t.app.vars.captureToFile, 1);
  EXPECT_TRUE(t.app.vars.debugMode);
  EXPECT_EQ(t.text(1, 1, 17), std::string(" ") + programAndVersion + "   ");
  EXPECT_EQ(t.screen().cell(1, 1).attr, 0x47);
  EXPECT_EQ(t.screen().cell(1, 80).attr, 0x70);
  EXPECT_EQ(t.row(2), std::string(80, ' '));
}

// No configuration file: the notice, the search, both screens left with ESC,
// then Enter on the preset "N".
void declineFirstRun(TestPlatform& t) {
  t.keys.whenScreenShows("Press any key to continue").type("x");
  t.keys.whenScreenShows("Com Port (1-4):").escape();
  t.keys.whenScreenShows("TRANS UNION").escape();
  t.keys.whenScreenShows("Save CFG File?").enter();
}

TEST(Program, DecliningToSaveAtFirstRunEndsTheProgramOnce) {
  // This first run stops after start-up and shows how often the set-up alone closes the port. The
  // second goes through runProgram and must reach the same count, which fails if the caller closes
  // the port again.
  CountingSerial setUpOnly;
  TestPlatform s(&setUpOnly);
  declineFirstRun(s);
  RunRecords records;
  // False tells the caller that the program is already over, so it must not go on to the menu.
  EXPECT_FALSE(startUp(s.app, records, ""));

  CountingSerial serial;
  TestPlatform t(&serial);
  declineFirstRun(t);
  EXPECT_EQ(runProgram(t.app, ""), 0);
  EXPECT_TRUE(t.keys.empty());
  EXPECT_TRUE(t.app.vars.programEnded);
  EXPECT_FALSE(t.dir.has(configFileName));
  // The set-up closed the port and wrote the closing screen; the entry adds nothing.
  EXPECT_EQ(serial.closes, setUpOnly.closes);
  EXPECT_EQ(t.text(1, 1, 17), std::string(" ") + programAndVersion + "   ");
  EXPECT_EQ(t.row(2), std::string(80, ' '));
}

}  // namespace

}  // namespace burolink
