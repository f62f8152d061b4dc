// The customer form in the real program: real keys through tmux, the real
// terminal layer, the screen read back from the pane.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/ConfigRecord.h"
#include "reliability/RealProgram.h"
#include "support/TestPlatform.h"
#include "support/Tmux.h"
#include "text/TextField.h"

namespace burolink {

namespace {

// The cells of a pane line from a column, one character per cell: ASCII as
// it is, anything else (frame lines, shading) as '?'.
std::string cells(const std::string& line, int column, int length) {
  std::vector<char> row;
  for (std::size_t i = 0; i < line.size();) {
    auto byte = static_cast<unsigned char>(line[i]);
    int extra = byte < 0x80 ? 0 : byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
    row.push_back(byte < 0x80 ? static_cast<char>(byte) : '?');
    i += static_cast<std::size_t>(extra) + 1;
  }
  std::string out;
  for (int c = column; c < column + length; ++c) {
    out.push_back(c - 1 < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(c - 1)] : ' ');
  }
  return out;
}

struct Slot {
  int row, column;
  std::string shown;
};

void expectSlots(TmuxSession& tmux, const std::vector<Slot>& slots, const char* when) {
  std::string screen = tmux.capture();
  for (const Slot& s : slots) {
    EXPECT_EQ(cells(tmux.line(s.row), s.column, static_cast<int>(s.shown.size())), s.shown)
        << when << ": slot at " << s.row << "," << s.column << "\n" << screen;
  }
}

std::string configBytes() {
  ConfigRecord config{};
  config.comPort = 2;
  config.fieldEndBeep = fileFlag(false);
  config.postScriptPrinter = fileFlag(false);
  assignText(config.dialString, "ATDT");
  assignText(config.modemResetString, "ATZ");
  assignText(config.equifax.phoneNumber, "555-0100");
  assignText(config.equifax.password, "EQPASS");
  config.equifax.modemSpeed = 2400;
  assignText(config.trw.phoneNumber, "555-0102");
  assignText(config.trw.password, "TRWPASS");
  config.trw.modemSpeed = 1200;
  std::string bytes(reinterpret_cast<const char*>(&config), sizeof config);
  return bytes;
}

// The program in the test's folder, from its start through "A" and the
// initials to the form; `more` adds to its environment.
void openTheForm(TmuxSession& tmux, const TempDir& dir,
                 const std::vector<std::pair<std::string, std::string>>& more = {}) {
  TmuxOptions options;
  options.directory = dir.path();
  options.env = {{"BUROLINK_COM1", "none"}, {"BUROLINK_COM2", "none"},
                 {"BUROLINK_COM3", "none"}, {"BUROLINK_COM4", "none"},
                 {"BUROLINK_LPT1", dir.file("printer.out")}};
  options.env.insert(options.env.end(), more.begin(), more.end());
  ASSERT_TRUE(tmux.start(shellQuote(BUROLINK_BINARY), options)) << tmux.lastError();
  ASSERT_TRUE(tmux.waitFor("Main Menu", 10)) << tmux.capture();

  tmux.sendText("A");
  ASSERT_TRUE(tmux.waitFor("Your Initials?", 10)) << tmux.capture();
  tmux.sendText("jd");
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitFor("Personal Information", 10)) << tmux.capture();
}

TEST(FormTerminal, ApplicantTypedWithRealKeysShowsWhereItBelongs) {
  if (!TmuxSession::available()) GTEST_SKIP() << TmuxSession::missingMessage();
  TempDir dir;
  std::string config = configBytes();
  ASSERT_EQ(config.size(), 624u);
  dir.write("BUROLINK.cfg", config);

  TmuxSession tmux;
  ASSERT_NO_FATAL_FAILURE(openTheForm(tmux, dir));

  // Something to clear first: F5 empties the form.
  tmux.sendText("scratch");
  tmux.sendKeys({"Tab", "Tab", "Tab", "Tab"});
  tmux.sendText("111223333");
  tmux.sendKeys({"Tab"});
  ASSERT_TRUE(tmux.waitFor("111-22-3333", 10)) << tmux.capture();
  tmux.sendKeys({"F5"});
  ASSERT_TRUE(tmux.waitForGone("111-22-3333", 10)) << tmux.capture();
  expectSlots(tmux, {{6, 15, "       "}, {8, 8, "000-00-0000"}, {8, 27, "00/00/00"}}, "after F5");

  // First name: "jhn", back two, insert the "o".
  tmux.sendText("jhn");
  tmux.sendKeys({"Left", "Left", "IC"});
  tmux.sendText("o");
  tmux.sendKeys({"Tab"});
  tmux.sendText("q");
  tmux.sendKeys({"Tab"});
  // Last name: one "m" too many, removed with Del.
  tmux.sendText("sammple");
  tmux.sendKeys({"Home", "Right", "Right", "Right", "DC", "Tab"});
  tmux.sendText("jr");
  tmux.sendKeys({"Tab"});
  tmux.sendText("123456789");
  tmux.sendKeys({"Tab"});
  tmux.sendText("012345");
  tmux.sendKeys({"Tab"});
  tmux.sendText("m");
  tmux.sendKeys({"Tab"});
  // Spouse name "marx", on to the middle initial, back with Shift+Tab and
  // the "x" rubbed out with Backspace.
  tmux.sendText("marx");
  tmux.sendKeys({"Tab"});
  tmux.sendText("k");
  tmux.sendKeys({"BTab", "Right", "Right", "Right", "Right", "BSpace"});
  tmux.sendText("y");
  tmux.sendKeys({"Down", "Down"});
  tmux.sendText("987654321");
  tmux.sendKeys({"Tab"});
  tmux.sendText("123");
  tmux.sendKeys({"Enter"});
  tmux.sendText("old mill");
  tmux.sendKeys({"Tab"});
  tmux.sendText("rd");
  tmux.sendKeys({"Tab"});
  tmux.sendText("4b");
  tmux.sendKeys({"Tab"});
  tmux.sendText("anytown");
  tmux.sendKeys({"Tab"});
  tmux.sendText("ca");
  tmux.sendKeys({"Tab"});
  tmux.sendText("99999");
  tmux.sendKeys({"NPage"});
  tmux.sendText("55");
  tmux.sendKeys({"Tab"});
  tmux.sendText("oak");
  tmux.sendKeys({"Tab"});
  tmux.sendText("ave");
  tmux.sendKeys({"Tab", "Tab"});
  tmux.sendText("oldtown");
  tmux.sendKeys({"Tab"});
  tmux.sendText("nv");
  tmux.sendKeys({"Tab"});
  tmux.sendText("89501");
  // Tab wraps to the first name, Up wraps back to the previous ZIP code;
  // End and a digit change its last position.
  tmux.sendKeys({"Tab", "Up", "End"});
  tmux.sendText("7");
  tmux.sendKeys({"PPage"});  // stores it, on to the previous state
  ASSERT_TRUE(tmux.waitFor("89507", 10)) << tmux.capture();

  const std::vector<Slot> applicant = {
      {6, 15, "JOHN           "}, {6, 35, "Q"},          {6, 48, "SAMPLE         "},
      {6, 73, "JR"},              {8, 8, "123-45-6789"}, {8, 27, "01/23/45"},
      {8, 43, "M"},               {10, 16, "MARY           "}, {10, 45, "K"},
      {10, 60, "987-65-4321"},    {14, 4, "Street Or Box #123   "},
      {14, 39, "OLD MILL       "}, {14, 61, "RD "},       {14, 72, "4B   "},
      {16, 9, "ANYTOWN "},        {16, 52, "CA"},          {16, 61, "99999"},
      {20, 4, "Street Or Box #55   "}, {20, 39, "OAK "}, {20, 61, "AVE"},
      {22, 9, "OLDTOWN "},        {22, 52, "NV"},          {22, 61, "89507"},
  };
  expectSlots(tmux, applicant, "typed");

  // F10: the type box, then the bureau box with the two configured bureaus.
  tmux.sendKeys({"F10"});
  ASSERT_TRUE(tmux.waitFor("TYPE OF REPORT", 10)) << tmux.capture();
  tmux.sendKeys({"F1"});
  ASSERT_TRUE(tmux.waitFor("F10 = ALL LISTED", 10)) << tmux.capture();
  EXPECT_EQ(cells(tmux.line(13), 34, 13), "F1  = EQUIFAX") << tmux.capture();
  EXPECT_EQ(cells(tmux.line(14), 34, 9), "F3  = TRW");
  EXPECT_EQ(cells(tmux.line(15), 34, 16), "F10 = ALL LISTED");
  EXPECT_EQ(cells(tmux.line(16), 34, 10), "ESC = EXIT");
  // ESC there pulls nothing and brings the same applicant back.
  tmux.sendKeys({"Escape"});
  ASSERT_TRUE(tmux.waitForGone("F10 = ALL LISTED", 10)) << tmux.capture();
  ASSERT_TRUE(tmux.waitFor("Personal Information", 10)) << tmux.capture();
  expectSlots(tmux, applicant, "after the bureau box");

  // ESC on the form: the notice flashes up and the main menu comes back.
  EXPECT_EQ(realprogram::leaveByTheMainMenu(tmux), "");
  EXPECT_TRUE(terminalIsCooked(tmux.terminalSettings())) << tmux.terminalSettings();
  EXPECT_EQ(dir.read("BUROLINK.cfg"), config) << "the request never writes the configuration";
}

// A UTF-8 terminal sends each letter with a diacritic as two bytes; the form
// takes its base letter, and a sign above 127 does nothing.
TEST(FormTerminal, LettersWithDiacriticsFromAUtf8TerminalAreTheirBaseLetters) {
  if (!TmuxSession::available()) GTEST_SKIP() << TmuxSession::missingMessage();
  TempDir dir;
  dir.write("BUROLINK.cfg", configBytes());
  TmuxSession tmux;
  ASSERT_NO_FATAL_FAILURE(openTheForm(tmux, dir, {{"LC_ALL", "C.UTF-8"}}));
  tmux.sendText("jos\u00e9");
  tmux.sendKeys({"Tab", "Tab"});
  tmux.sendText("m\u00fcller\u00d7stra\u00dfe");
  tmux.sendKeys({"Tab"});
  ASSERT_TRUE(tmux.waitFor("MULLERSTRASSE", 10)) << tmux.capture();
  expectSlots(tmux, {{6, 15, "JOSE           "}, {6, 48, "MULLERSTRASSE  "}}, "typed");
  EXPECT_EQ(realprogram::leaveByTheMainMenu(tmux), "");
}

}  // namespace

}  // namespace burolink
