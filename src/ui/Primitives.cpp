#include "ui/Primitives.h"

#include "ui/App.h"

namespace burolink {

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
  int w = right - left - 1;
  printAt(app, top, left, "\xDA" + repeatChar(w, 196) + "\xBF");
  for (int row = top + 1; row <= bottom - 1; ++row) {
    printAt(app, row, left, "\xB3" + repeatChar(w, ' ') + "\xB3");
  }
  printAt(app, bottom, left, "\xC0" + repeatChar(w, 196) + "\xD9");
}

void drawShadow(App& app, int top, int left, int bottom, int right) {
  Screen& screen = app.io.screen;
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

Key readKeyWaiting(App& app) {
  Key key;
  while (!app.io.keyboard.readKey(key)) idle(app);
  return key;
}

int waitKey(App& app) { return readKeyWaiting(app).last(); }

bool escapePressed(App& app) {
  Key key;
  return app.io.keyboard.readKey(key) && !key.extended() && key.code == keycode::escape;
}

void showAbortBox(App& app, const std::string& title) {
  setColour(app, 0, 7);
  drawBox(app, 10, 10, 17, 56);
  std::string separator = "\xC3" + repeatChar(45, 196) + "\xB4";
  printAt(app, 12, 10, separator);
  printAt(app, 11, 33 - static_cast<int>(title.size()) / 2, title);
  setColour(app, 0, 7);
  printAt(app, 15, 10, separator);
  printAt(app, 16, 24, "Press ESC to Abort");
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

void showFailureDetail(App& app, const std::string& detail) {
  std::string shown = detail.substr(0, failureDetailWidth);
  setColour(app, 0, 7);
  drawBox(app, 19, 3, 21, 78);
  printAt(app, 20, 41 - static_cast<int>(shown.size() + 1) / 2, shown);
  app.io.terminal.present(app.io.screen);
}

void showProgressDetail(App& app, const std::string& detail) {
  std::string shown = detail.substr(0, progressWidth);
  setColour(app, 0, 7);
  printAt(app, 14, 11, repeatChar(progressWidth, ' '));
  printAt(app, 14, 33 - static_cast<int>(shown.size()) / 2, shown);
  app.io.terminal.present(app.io.screen);
}

}  // namespace burolink
