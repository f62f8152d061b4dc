/*
 * Runs the interactive program from start-up to the closing screen. runProgram calls startUp,
 * which reads the command words, sets the colours and loads or creates the configuration, and then
 * runMainMenu, which loops until the exit is confirmed. Both work on the same RunRecords, and
 * programEnded in the App's variables is tested between the steps so that an ended program unwinds
 * without asking anything more.
 */
#include "shell/Program.h"

#include <string>
#include <vector>

#include "config/ConfigFile.h"
#include "config/ConfigScreens.h"
#include "shell/ReportRequest.h"
#include "shell/ExitQuestion.h"
#include "shell/FirstRun.h"
#include "ui/App.h"
#include "ui/Desktop.h"
#include "ui/Menus.h"
#include "ui/Primitives.h"

namespace burolink {

namespace {

// Changes only the letters a to z, where upper case lies 32 below; other bytes stay as they are.
std::string upperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return text;
}

// The first three entries are not choices: runMenu's answers 1, 2 and 3 stand for the A, B and X
// lines, and runMainMenu relies on that order.
MenuDefinition mainMenu() {
  MenuDefinition menu;
  menu.add("Main Menu");
  menu.add("30");
  menu.add("1");
  menu.add(" A) Input Customer Information ");
  menu.add(" B) Edit Configuration File    ");
  menu.add(" X) Exit                       ");
  return menu;
}

}  // namespace

int runProgram(App& app, const std::string& commandTail) {
  RunRecords records;
  if (startUp(app, records, commandTail) && !app.vars.programEnded) runMainMenu(app, records);
  // First-run set-up that was not saved has closed everything and said goodbye.
  if (app.vars.programEnded) return 0;
  app.io.serial.closePort();
  showClosingScreen(app);
  return 0;
}

bool startUp(App& app, RunRecords& records, const std::string& commandTail) {
  std::vector<std::string> words;
  splitCommandLine(commandTail, words);
  app.vars.captureByFileWord = false;
  for (const std::string& word : words) {
    // The whole word must match, in upper or lower case and at any place in the tail.
    if (upperCase(word) == "/FILE") app.vars.captureByFileWord = true;
  }
  app.vars.captureToFile = app.vars.captureByFileWord;
  clearScreen(app);

  ProgramState& vars = app.vars;
  vars.debugMode = false;
  vars.monochrome = detectMonochrome(app);
  // Monochrome gives the pair 0 and 7, a colour terminal 8 and 15.
  vars.dimColour = vars.monochrome ? 0 : 8;
  vars.brightColour = vars.dimColour + 7;

  if (fileExists(app, configFileName)) {
    loadConfig(app, records.config);
  } else {
    setDefaultConfig(records.config);
    if (runFirstTimeSetup(app, records.config) == ConfigSave::declined) return false;
  }
  return !vars.programEnded;
}

// Splits at single blanks and lets quotes hold blanks: /FILE "a b" c gives /FILE, a b and c.
// Leading blanks are skipped, but two blanks between words give an empty word. A quote opened
// inside a word continues it, so a"b c" is the one word ab c.
int splitCommandLine(const std::string& tail, std::vector<std::string>& words) {
  words.clear();
  words.reserve(5);
  std::size_t start = tail.find_first_not_of(' ');
  if (start == std::string::npos) return 0;
  std::string text = tail.substr(start);

  std::string word;
  bool quoting = false;
  bool ended = false;  // the character just handled ended the word already
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    ended = false;
    if (c == '"' && !quoting) {
      quoting = true;
    } else if (c == '"') {
      quoting = false;
      words.push_back(word);
      word.clear();
      ended = true;
      // The closing quote has already ended the word; without this skip the blank after it would
      // add an empty one.
      if (i + 1 < text.size() && text[i + 1] == ' ') ++i;
    } else if (c == ' ' && !quoting) {
      words.push_back(word);
      word.clear();
      ended = true;
    } else {
      word.push_back(c);
    }
  }
  // The tail's last character ends the word in progress (an unclosed quote too).
  if (!ended) words.push_back(word);
  words.shrink_to_fit();
  return static_cast<int>(words.size());
}

bool detectMonochrome(App& app) { return !app.io.terminal.hasColours(); }

void runMainMenu(App& app, RunRecords& records) {
  MenuDefinition menu = mainMenu();
  bool confirmed = false;
  while (!confirmed && !app.vars.programEnded) {
    drawStatusScreen(app, 1);
    int choice = 0;
    // The inner loop repeats the menu until X is chosen; the outer one redraws the screen and
    // starts again when the exit question is not answered with Y and Enter.
    while (choice != 3 && !app.vars.programEnded) {
      choice = runMenu(app, menu, 4, 9, 1);
      if (choice == 1) {
        requestReport(app, records.customer);
      } else if (choice == 2) {
        configMenu(app);
      } else if (choice == 3) {
        confirmed = confirmExit(app) == ExitAnswer::end;
      }
    }
  }
}

}  // namespace burolink
