/*
 * Wraps the screen, keyboard and terminal in app.io for the rest of the interface: colours,
 * printing, shadowed boxes, key waits and the progress window. Drawing changes only the Screen
 * object, and the terminal shows it when present is called, here or during a wait. showAbortBox
 * has to draw the progress window first; the progress functions and showAnyKeyLine then overwrite
 * single rows inside it. Most of these functions leave their colours set, black on light grey for
 * the windows.
 */
#include "ui/Primitives.h"

#include <algorithm>
#include <vector>

#include "ui/App.h"
#include "text/TextHelpers.h"

namespace burolink {

namespace {

// The progress window: its frame, the message row and the key row.
constexpr int abortBoxTop = 10, abortBoxLeft = 10, abortBoxBottom = 17, abortBoxRight = 56;
constexpr int progressRow = 13;
constexpr int keyRow = 16;
// The last row a shadowed box may end on, and the detail box's sides.
constexpr int lastBoxRow = Screen::rows - 1;
constexpr int detailLeft = 3, detailRight = 78;

// Blanks the interior of the progress window's row in the current colours.
void clearInsideAbortBox(App& app, int row) {
  // The interior is 56 - 10 - 1 = 45 columns, 11 to 55, so both side borders survive.
  printAt(app, row, abortBoxLeft + 1, repeatChar(abortBoxRight - abortBoxLeft - 1, ' '));
}

}  // namespace

void setColour(App& app, int foreground, int background) {
  app.io.screen.setColour(foreground, background);
}

void moveCursor(App& app, int row, int column) { app.io.screen.moveCursor(row, column); }

void print(App& app, const std::string& text) { app.io.screen.write(text); }

void printAt(App& app, int row, int column, const std::string& text) {
  moveCursor(app, row, column);
  print(app, text);
}

void printLine(App& app, const std::string& text) {
  print(app, text);
  app.io.screen.lineEnd();
}

void clearScreen(App& app) { app.io.screen.clear(); }
void hideCursor(App& app) { app.io.screen.setCursorVisible(false); }
void showBlockCursor(App& app) { app.io.screen.setCursorVisible(true); }
void beep(App& app) { app.io.terminal.beep(); }

void drawFrame(App& app, int top, int left, int bottom, int right) {
  pauseFor(app, 0.01);
  // The width between the borders; the rows are printed with blanks, so whatever lay inside the
  // frame is wiped.
  int w = right - left - 1;
  printAt(app, top, left, "\xDA" + repeatChar(w, 196) + "\xBF");
  for (int row = top + 1; row <= bottom - 1; ++row) {
    printAt(app, row, left, "\xB3" + repeatChar(w, ' ') + "\xB3");
  }
  printAt(app, bottom, left, "\xC0" + repeatChar(w, 196) + "\xD9");
}

// Recolours the cells two columns to the right of the box and one row below it, leaving their
// characters in place. The box must therefore end at least two columns and one row before the
// screen's edge.
void drawShadow(App& app, int top, int left, int bottom, int right) {
  Screen& screen = app.io.screen;
  // One cell, read before any is changed, sets the shade for the whole shadow: a bright foreground
  // of 12 becomes 4, and anything below 9 becomes 8.
  int foreground = screen.cell(bottom + 1, right + 1).attr & 15;
  int shade = foreground >= 9 ? foreground - 8 : 8;
  auto attr = static_cast<unsigned char>(shade);  // on black
  for (int row = top + 1; row <= bottom + 1; ++row) {
    screen.setAttribute(row, right + 1, attr);
    screen.setAttribute(row, right + 2, attr);
  }
  for (int column = left + 2; column <= right + 2; ++column) {
    screen.setAttribute(bottom + 1, column, attr);
  }
}

void drawBox(App& app, int top, int left, int bottom, int right) {
  drawFrame(app, top, left, bottom, right);
  drawShadow(app, top, left, bottom, right);
}

// Runs idle between polls and returns only once a key has arrived.
Key readKeyWaiting(App& app) {
  Key key;
  while (!app.io.keyboard.readKey(key)) idle(app);
  return key;
}

int waitKey(App& app) { return readKeyWaiting(app).last(); }

// Polls once without waiting. A key other than ESC read here is not handed back, so typing ahead
// is lost.
bool escapePressed(App& app) {
  Key key;
  return app.io.keyboard.readKey(key) && !key.extended() && key.code == keycode::escape;
}

void showAbortBox(App& app, const std::string& title) {
  setColour(app, 0, 7);
  drawBox(app, abortBoxTop, abortBoxLeft, abortBoxBottom, abortBoxRight);
  std::string separator = "\xC3" + repeatChar(45, 196) + "\xB4";
  printAt(app, 12, abortBoxLeft, separator);
  // Column 33 is the middle of the interior: a 10-character title starts at 28, and 45 characters
  // are the most that fit between the borders.
  printAt(app, 11, 33 - static_cast<int>(title.size()) / 2, title);
  setColour(app, 0, 7);
  printAt(app, 15, abortBoxLeft, separator);
  printAt(app, keyRow, 24, "Press ESC to Abort");
}

void showAnyKeyLine(App& app) {
  const std::string text = "Press Any Key To Continue";
  setColour(app, 0, 7);
  clearInsideAbortBox(app, keyRow);
  printAt(app, keyRow, 33 - static_cast<int>(text.size()) / 2, text);
  app.io.terminal.present(app.io.screen);
}

// Moves a text left until it ends within the range, but never before its start: between 11 and 55,
// 30 characters wanted at column 40 start at 26.
int fittedColumn(int column, int length, int first, int last) {
  return std::max(first, std::min(column, last - length + 1));
}

void showProgressFailure(App& app, int column, const std::string& message) {
  setColour(app, 4, 7);
  clearInsideAbortBox(app, progressRow);
  const int first = abortBoxLeft + 1, last = abortBoxRight - 1;
  // Cut to the 45 interior columns so the right border stays whole.
  std::string shown = message.substr(0, static_cast<std::size_t>(last - first + 1));
  printAt(app, progressRow, fittedColumn(column, static_cast<int>(shown.size()), first, last), shown);
  setColour(app, 0, 7);
}

void showProgress(App& app, const std::string& message) {
  moveCursor(app, 13, 11);
  setColour(app, 4, 7);
  print(app, repeatChar(44, ' '));
  printAt(app, 13, 33 - static_cast<int>(message.size()) / 2, message);
  setColour(app, 0, 7);
  // The screen otherwise reaches the terminal only in a wait, and a message
  // followed at once by the next one would never be seen.
  app.io.terminal.present(app.io.screen);
}

void showFailureDetail(App& app, const std::string& detail, int top) {
  // Leaves room for the lower border and the shadow: on a 25-row screen with top 19 at most 4 rows
  // fit, the border lands on row 24 and the shadow on 25. At least one row is allowed however low
  // the box starts.
  const std::size_t mostRows = static_cast<std::size_t>(std::max(1, lastBoxRow - top - 1));
  std::vector<std::string> rows = fittedRows(detail, failureDetailWidth, mostRows);
  // An empty detail still gets a box, with one blank row.
  if (rows.empty()) rows.emplace_back();
  // Stays set until drawStatusScreen repaints the screen and clears it.
  app.vars.failureBoxShown = true;
  setColour(app, 0, 7);
  drawBox(app, top, detailLeft, top + static_cast<int>(rows.size()) + 1, detailRight);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Centres between columns 4 and 77: a row of 74 characters starts at 41 - 37 = 4 and just
    // fits.
    printAt(app, top + 1 + static_cast<int>(i), 41 - static_cast<int>(rows[i].size() + 1) / 2, rows[i]);
  }
  app.io.terminal.present(app.io.screen);
}

void showProgressDetail(App& app, const std::string& detail) {
  std::string shown = detail.substr(0, progressWidth);
  setColour(app, 0, 7);
  // Blanking the row first keeps the ends of a longer earlier detail from showing beside a shorter
  // one.
  printAt(app, 14, 11, repeatChar(progressWidth, ' '));
  printAt(app, 14, 33 - static_cast<int>(shown.size()) / 2, shown);
  app.io.terminal.present(app.io.screen);
}

}  // namespace burolink
