/*
 * Paints the 80-column backdrop and the screens built on it. drawStatusScreen fills the top row,
 * the patterned middle and the bottom title row, and has showGreeting put date, greeting and time
 * into the top row. showGreeting gives cursor and colours back as it found them; the other screens
 * leave theirs changed. showUserAborted puts a box on a fresh backdrop, and showClosingScreen sets
 * the flag in app.vars that ends loops such as waitForChoice's.
 */
#include "ui/Desktop.h"

#include <string>

#include "ui/App.h"
#include "ui/Primitives.h"

namespace burolink {

namespace {

// Writes a text that ends in the screen's last cell without letting the
// cursor's step past it scroll the whole screen up.
void printOnBottomRow(App& app, int column, const std::string& text) {
  if (text.empty()) return;
  Screen& screen = app.io.screen;
  int lastColumn = column + static_cast<int>(text.size()) - 1;
  if (lastColumn < Screen::cols) {
    printAt(app, Screen::rows, column, text);
    return;
  }
  // On an 80-column screen an 80-character text from column 1 gives lastColumn 80: 79 characters
  // are printed and the last is put into its cell directly. Longer text is cut at the edge.
  std::string fits = text.substr(0, static_cast<std::size_t>(Screen::cols - column + 1));
  printAt(app, Screen::rows, column, fits.substr(0, fits.size() - 1));
  screen.setCell(Screen::rows, Screen::cols,
                 ScreenCell{static_cast<unsigned char>(fits.back()), screen.attribute()});
}

// mm-dd-yyyy as mm-dd-yy, a leading zero of the month dropped.
std::string shortDate(const std::string& date) {
  // "01-05-1995" becomes "01-05-95" and then "1-05-95".
  std::string text = date.size() >= 8 ? date.substr(0, 6) + date.substr(date.size() - 2) : date;
  if (!text.empty() && text[0] == '0') text.erase(0, 1);
  return text;
}

int hourOf(const std::string& time) {
  // An unreadable time counts as hour 0, which leads to the morning greeting.
  if (time.size() < 2 || time[0] < '0' || time[0] > '9' || time[1] < '0' || time[1] > '9') return 0;
  return (time[0] - '0') * 10 + (time[1] - '0');
}

}  // namespace

void drawStatusScreen(App& app, int background) {
  app.vars.failureBoxShown = false;  // every cell is drawn again
  setColour(app, 0, 7);
  printAt(app, 1, 1, repeatChar(80, ' '));
  printOnBottomRow(app, 1, repeatChar(80, ' '));
  showGreeting(app);
  moveCursor(app, 2, 1);
  setColour(app, 7, app.vars.monochrome ? 0 : background);
  if (!app.vars.debugMode) {
    // 1840 is 23 rows of 80, so the pattern runs from row 2 to just above the bottom row; the
    // debug text takes 10 of these characters.
    print(app, repeatChar(1840, 176));
  } else {
    print(app, "DEBUG MODE" + repeatChar(1830, 176));
  }
  setColour(app, 0, 7);
  printOnBottomRow(app, 1, app.vars.titleLine);
}

void showGreeting(App& app) {
  Screen& screen = app.io.screen;
  int savedRow = screen.cursorRow();
  int savedColumn = screen.cursorColumn();
  int savedForeground = screen.foreground();
  int savedBackground = screen.background();
  setColour(app, 0, 7);

  std::string date = shortDate(app.io.clock.dateText());
  std::string time = app.io.clock.timeText().substr(0, 5);
  std::string minutes = time.size() >= 3 ? time.substr(time.size() - 3) : std::string();
  int hour = hourOf(time);
  std::string greeting = "GOOD MORNING";
  // 18:59 is still afternoon, 19:00 is evening. "13:05" becomes " 1:05"; the blank in front keeps
  // converted times out of the zero tests below, which turn "00:15" into "12:15" and "09:05" into
  // " 9:05".
  if (hour > 18) {
    time = " " + std::to_string(hour - 12) + minutes;
    greeting = "GOOD EVENING";
  } else if (hour > 11) {
    greeting = "GOOD AFTERNOON";
    if (hour > 12) time = " " + std::to_string(hour - 12) + minutes;
  }
  if (time.rfind("00", 0) == 0) {
    time = "12" + minutes;
  } else if (time.rfind("0", 0) == 0) {
    time[0] = ' ';
  }

  printAt(app, 1, 75, time);
  moveCursor(app, 1, 33);
  printLine(app, greeting);
  printAt(app, 1, 2, date);

  moveCursor(app, savedRow, savedColumn);
  setColour(app, savedForeground, savedBackground);
}

void showUserAborted(App& app) {
  drawStatusScreen(app, 1);
  setColour(app, 0, 7);
  drawBox(app, 10, 25, 12, 50);
  moveCursor(app, 11, 28);
  setColour(app, 4, 7);
  print(app, "User Aborted!!!!!!!");
  setColour(app, 0, 7);
}

void showClosingScreen(App& app) {
  setColour(app, 7, 0);
  clearScreen(app);
  moveCursor(app, 1, 1);
  setColour(app, 7, 4);
  print(app, " BUROLINK" + app.vars.versionText + "   ");
  setColour(app, 0, 7);
  print(app, repeatChar(63, ' '));
  setColour(app, 7, 0);
  moveCursor(app, 2, 1);
  printLine(app, repeatChar(51, ' '));
  app.vars.programEnded = true;
}

}  // namespace burolink
