// The real program in a real terminal: the desktop and main menu as tmux
// shows them, driven with real key sequences, the exit through the closing
// screen, and the terminal left as it was found.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Version.h"
#include "support/TestPlatform.h"
#include "support/Tmux.h"

namespace burolink {

namespace {

// ANSI colour numbers as tmux reports them.
constexpr int ansiBlack = 0;
constexpr int ansiRed = 1;
constexpr int ansiBlue = 4;
constexpr int ansiLightGrey = 7;
constexpr int ansiDarkGrey = 8;

// A valid record with nothing in it but the port, so the program starts in
// the main menu.
std::string minimalConfig() {
  std::string bytes(624, '\0');
  bytes[352] = 2;  // comPort, little-endian
  return bytes;
}

class MainMenuTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << TmuxSession::missingMessage();
    dir.write("BUROLINK.cfg", minimalConfig());
  }

  TmuxOptions options(int width = 80, int height = 25) {
    TmuxOptions o;
    o.width = width;
    o.height = height;
    o.directory = dir.path();
    o.env = {{"BUROLINK_COM1", "none"}, {"BUROLINK_COM2", "none"}, {"BUROLINK_COM3", "none"},
             {"BUROLINK_COM4", "none"}, {"BUROLINK_LPT1", dir.file("printer.out")},
             {"LC_ALL", "C.UTF-8"}};
    return o;
  }

  void startInMainMenu(const std::string& arguments = "") {
    ASSERT_TRUE(tmux.start(shellQuote(BUROLINK_BINARY) + arguments, options())) << tmux.lastError();
    ASSERT_TRUE(tmux.waitFor("Main Menu", 10)) << tmux.capture();
  }

  // The row of the menu item that carries the highlight bar (black
  // background inside the frame), or 0.
  int highlightedRow() {
    auto cells = tmux.cells();
    for (int row = 5; row <= 8; ++row) {
      if (cells[row - 1][20].background == ansiBlack) return row;
    }
    return 0;
  }

  bool waitForHighlight(int row) {
    for (int i = 0; i < 250; ++i) {
      if (highlightedRow() == row) return true;
      usleep(20000);
    }
    return false;
  }

  void expectRestoredTerminal() {
    EXPECT_TRUE(terminalIsCooked(tmux.terminalSettings())) << tmux.terminalSettings();
    EXPECT_FALSE(tmux.alternateScreenOn());
  }

  TempDir dir;
  TmuxSession tmux;
};

TEST_F(MainMenuTerminal, DesktopAndMenuStandWhereTheyBelongInColour) {
  startInMainMenu();
  auto cells = tmux.cells();
  // Row 1: the light grey bar with the greeting; row 25 the title.
  EXPECT_EQ(cells[0][0].background, ansiLightGrey);
  EXPECT_EQ(cells[0][0].foreground, ansiBlack);
  EXPECT_NE(tmux.line(1).find("GOOD "), std::string::npos) << tmux.line(1);
  EXPECT_EQ(tmux.text(25, 1, 13), programAndVersion);
  EXPECT_EQ(cells[24][40].background, ansiLightGrey);
  // The shaded body: light grey light-shade blocks on blue.
  for (int row : {2, 12, 24}) {
    for (int column : {1, 50, 80}) {
      EXPECT_EQ(cells[row - 1][column - 1].glyph, "\u2591") << row << "," << column;
      EXPECT_EQ(cells[row - 1][column - 1].background, ansiBlue) << row << "," << column;
      EXPECT_EQ(cells[row - 1][column - 1].foreground, ansiLightGrey) << row << "," << column;
    }
  }
  // The menu frame spans rows 4 to 9 and columns 9 to 41, title from column 21.
  EXPECT_EQ(tmux.text(4, 9, 1), "\u250c");
  EXPECT_EQ(tmux.text(4, 41, 1), "\u2510");
  EXPECT_EQ(tmux.text(9, 9, 1), "\u2514");
  EXPECT_EQ(tmux.text(9, 41, 1), "\u2518");
  EXPECT_EQ(tmux.text(4, 21, 9), "Main Menu");
  EXPECT_EQ(tmux.text(4, 20, 1), "\u2500");
  EXPECT_EQ(tmux.text(5, 10, 31), " A) Input Customer Information ");
  EXPECT_EQ(tmux.text(8, 10, 31), " X) Exit                       ");
  EXPECT_EQ(cells[3][8].background, ansiLightGrey);
  // Its shadow: dark grey on black, right of the frame and below it.
  EXPECT_EQ(cells[4][41].background, ansiBlack);
  EXPECT_EQ(cells[4][41].foreground, ansiDarkGrey);
  EXPECT_EQ(cells[9][20].foreground, ansiDarkGrey);
  EXPECT_EQ(cells[9][20].glyph, "\u2591");  // the shade stays readable under it
  EXPECT_EQ(highlightedRow(), 5);
}

TEST_F(MainMenuTerminal, ArrowsMoveTheBarWithWrapAround) {
  startInMainMenu();
  ASSERT_TRUE(waitForHighlight(5)) << tmux.capture();
  tmux.sendKeys({"Down"});
  EXPECT_TRUE(waitForHighlight(6)) << tmux.capture(true);
  tmux.sendKeys({"Down"});
  EXPECT_TRUE(waitForHighlight(8)) << tmux.capture(true);  // past the separator to X
  tmux.sendKeys({"Down"});
  EXPECT_TRUE(waitForHighlight(5)) << tmux.capture(true);
  tmux.sendKeys({"Up"});
  EXPECT_TRUE(waitForHighlight(8)) << tmux.capture(true);
}

TEST_F(MainMenuTerminal, CtrlDTogglesDebugModeAndEscapeAsksToExit) {
  startInMainMenu();
  // Ctrl+D redraws nothing; the desktop shows it when the menu comes back.
  tmux.sendKeys({"C-d", "Escape"});
  ASSERT_TRUE(tmux.waitFor("Exit BUROLINK?", 10)) << tmux.capture();
  tmux.sendKeys({"Escape"});  // not confirmed: the menu comes back
  ASSERT_TRUE(tmux.waitFor("DEBUG MODE", 10)) << tmux.capture();
  EXPECT_EQ(tmux.text(2, 1, 11), "DEBUG MODE\u2591");
  EXPECT_EQ(tmux.cells()[1][0].background, ansiBlue);
  EXPECT_FALSE(tmux.exited());

  tmux.sendKeys({"x"});  // the hot letter asks the same question
  ASSERT_TRUE(tmux.waitFor("Exit BUROLINK?", 10)) << tmux.capture();
  tmux.sendKeys({"Enter"});  // Enter on the preset "N"
  ASSERT_TRUE(tmux.waitForGone("Exit BUROLINK?", 10)) << tmux.capture();
  EXPECT_FALSE(tmux.exited());
  tmux.sendKeys({"C-d", "Escape"});
  ASSERT_TRUE(tmux.waitFor("Exit BUROLINK?", 10)) << tmux.capture();
  tmux.sendKeys({"Escape"});
  EXPECT_TRUE(tmux.waitForGone("DEBUG MODE", 10)) << tmux.capture();
  EXPECT_FALSE(tmux.exited());
}

TEST_F(MainMenuTerminal, YesEndsWithTheClosingScreenAndARestoredTerminal) {
  startInMainMenu();
  tmux.sendKeys({"Escape"});
  ASSERT_TRUE(tmux.waitFor("Exit BUROLINK?", 10)) << tmux.capture();
  tmux.sendText("y");
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForExit(10)) << tmux.capture();
  EXPECT_EQ(tmux.exitStatus(), 0);

  auto cells = tmux.cells();
  EXPECT_EQ(tmux.text(1, 1, 17), std::string(" ") + programAndVersion + "   ");
  for (int column = 1; column <= 17; ++column) {
    EXPECT_EQ(cells[0][column - 1].background, ansiRed) << column;
    EXPECT_EQ(cells[0][column - 1].foreground, ansiLightGrey) << column;
  }
  for (int column = 18; column <= 80; ++column) {
    EXPECT_EQ(cells[0][column - 1].background, ansiLightGrey) << column;
    EXPECT_EQ(cells[0][column - 1].glyph, " ") << column;
  }
  EXPECT_EQ(tmux.text(2, 1, 80), std::string(80, ' '));
  for (int row = 3; row <= 25; ++row) EXPECT_EQ(tmux.text(row, 1, 80), std::string(80, ' ')) << row;
  EXPECT_EQ(tmux.cursorPosition().first, 3);  // the shell carries on below the closing screen
  expectRestoredTerminal();
}

TEST_F(MainMenuTerminal, TerminationSignalRestoresTheTerminal) {
  for (int signalNumber : {SIGTERM, SIGHUP}) {
    TmuxSession session;
    ASSERT_TRUE(session.start(shellQuote(BUROLINK_BINARY), options())) << session.lastError();
    ASSERT_TRUE(session.waitFor("Main Menu", 10)) << session.capture();
    ASSERT_EQ(kill(session.programPid(), signalNumber), 0);
    ASSERT_TRUE(session.waitForExit(10)) << session.capture();
    EXPECT_EQ(session.exitStatus(), 128 + signalNumber);
    EXPECT_TRUE(terminalIsCooked(session.terminalSettings())) << session.terminalSettings();
  }
}

TEST_F(MainMenuTerminal, CrashStillRestoresTheTerminal) {
  for (int signalNumber : {SIGSEGV, SIGABRT}) {
    TmuxSession session;
    ASSERT_TRUE(session.start(shellQuote(BUROLINK_BINARY), options())) << session.lastError();
    ASSERT_TRUE(session.waitFor("Main Menu", 10)) << session.capture();
    ASSERT_EQ(kill(session.programPid(), signalNumber), 0);
    ASSERT_TRUE(session.waitForExit(10)) << session.capture();
    EXPECT_EQ(session.exitStatus(), 128 + signalNumber);  // it still dies of the signal
    EXPECT_TRUE(terminalIsCooked(session.terminalSettings())) << session.terminalSettings();
  }
}

TEST_F(MainMenuTerminal, CtrlCEndsTheProgramCleanly) {
  startInMainMenu();
  tmux.sendKeys({"C-c"});
  ASSERT_TRUE(tmux.waitForExit(10)) << tmux.capture();
  EXPECT_EQ(tmux.exitStatus(), 128 + SIGINT);
  expectRestoredTerminal();
}

TEST_F(MainMenuTerminal, SmallTerminalGetsAMessageUntilItGrows) {
  ASSERT_TRUE(tmux.start(shellQuote(BUROLINK_BINARY), options(60, 20))) << tmux.lastError();
  ASSERT_TRUE(tmux.waitFor("at least 80 x 25", 10)) << tmux.capture();
  tmux.resize(80, 25);
  ASSERT_TRUE(tmux.waitFor("Main Menu", 10)) << tmux.capture();
  EXPECT_EQ(tmux.text(4, 21, 9), "Main Menu");
  EXPECT_EQ(tmux.text(2, 1, 1), "\u2591");
}

TEST_F(MainMenuTerminal, VersionAndHelpDoNotTakeOverTheScreen) {
  ASSERT_TRUE(tmux.start(shellQuote(BUROLINK_BINARY) + " --version", options())) << tmux.lastError();
  ASSERT_TRUE(tmux.waitForExit(10)) << tmux.capture();
  EXPECT_EQ(tmux.exitStatus(), 0);
  EXPECT_EQ(tmux.line(1).substr(0, std::string(programAndVersion).size()), programAndVersion);
  EXPECT_TRUE(terminalIsCooked(tmux.terminalSettings()));

  TmuxSession help;
  ASSERT_TRUE(help.start(shellQuote(BUROLINK_BINARY) + " --help", options())) << help.lastError();
  ASSERT_TRUE(help.waitForExit(10)) << help.capture();
  EXPECT_EQ(help.exitStatus(), 0);
  EXPECT_NE(help.capture().find("Usage: burolink"), std::string::npos) << help.capture();
}

// Refused before anything is drawn: the pane holds the message alone and the
// terminal is left as it was.
TEST_F(MainMenuTerminal, AnUnknownOptionOrAnUnusableTerminalTypeIsRefusedPlainly) {
  struct Case {
    const char* name;
    std::string arguments;
    std::string term;
    int status;
    std::vector<std::string> said;
  };
  const std::vector<Case> cases = {
      {"misspelt option", " --verison", "", 2,
       {"burolink: unknown option '--verison'", "Try 'burolink --help' for more information."}},
      {"dumb terminal", "", "dumb", 1,
       {"burolink: TERM=dumb: this terminal type cannot place the cursor", "xterm-256color"}},
      {"unknown terminal type", "", "no-such-terminal", 1,
       {"burolink: TERM=no-such-terminal: no such terminal type", "xterm-256color"}},
  };
  for (const Case& c : cases) {
    TmuxSession session;
    TmuxOptions o = options();
    if (!c.term.empty()) o.env.push_back({"TERM", c.term});
    ASSERT_TRUE(session.start(shellQuote(BUROLINK_BINARY) + c.arguments, o)) << session.lastError();
    ASSERT_TRUE(session.waitForExit(10)) << c.name << "\n" << session.capture();
    EXPECT_EQ(session.exitStatus(), c.status) << c.name;
    std::string pane = session.capture();
    for (const std::string& text : c.said) EXPECT_NE(pane.find(text), std::string::npos) << c.name << "\n" << pane;
    EXPECT_EQ(pane.find("Main Menu"), std::string::npos) << c.name << "\n" << pane;
    EXPECT_TRUE(terminalIsCooked(session.terminalSettings())) << c.name;
  }
}

}  // namespace

}  // namespace burolink
