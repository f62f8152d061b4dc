/*
 * Draws a framed menu on the backdrop and turns keys into a choice. Entries 1 to 3 of a
 * MenuDefinition describe the menu and the items start at entry 4, so the code moves between entry
 * numbers and item numbers by 3. menuKeyLoop returns an entry number and runMenu converts it to an
 * item number from 1. Each move of the bar redraws all the items and then the current one in other
 * colours.
 */
#include "ui/Menus.h"

#include <string>

#include "ui/App.h"
#include "ui/Desktop.h"
#include "ui/Primitives.h"

namespace burolink {

namespace {

// w: the frame's width, the value of entry 2 plus 2.
int frameWidth(const MenuDefinition& menu) {
  // Reading stops at the first character that is not a digit: "30" gives 32, an empty entry 2.
  const std::string& text = menu.at(2);
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value + 2;
}

int lastIndex(const MenuDefinition& menu) { return menu.upperBound(); }
int itemCount(const MenuDefinition& menu) { return menu.upperBound() - 3; }

int upperCase(int code) { return code >= 'a' && code <= 'z' ? code - 32 : code; }

// The entry whose hot letter (second character) is the key, or 0.
int entryForHotLetter(const MenuDefinition& menu, int code) {
  // The code arrives in upper case, so a small hot letter in an item would never match. With
  // duplicates the first item wins.
  for (int index = 4; index <= lastIndex(menu); ++index) {
    const std::string& item = menu.at(index);
    if (item.size() >= 2 && static_cast<unsigned char>(item[1]) == code) return index;
  }
  return 0;
}

void toggleDebugMode(App& app) { app.vars.debugMode = !app.vars.debugMode; }

}  // namespace

int runMenu(App& app, const MenuDefinition& menu, int top, int left, int background) {
  setColour(app, 7, 0);
  clearScreen(app);
  drawStatusScreen(app, background);
  if (menu.at(3) == "1") setColour(app, 0, 7);
  drawBox(app, top, left, top + lastIndex(menu) - 1, left + frameWidth(menu));
  return menuKeyLoop(app, menu, top, left) - 3;
}

// The last item stands apart below a divider. With 7 entries and top 5, entries 4 to 6 go on rows
// 6 to 8, the divider on row 9, entry 7 on row 10, and runMenu's frame ends on row 11.
void drawMenuItems(App& app, const MenuDefinition& menu, int top, int left) {
  int n = lastIndex(menu);
  int w = frameWidth(menu);
  hideCursor(app);
  setColour(app, 0, 7);
  for (int index = 4; index <= n - 1; ++index) printAt(app, top + index - 3, left + 1, menu.at(index));
  printAt(app, top + n - 3, left, "\xC3" + repeatChar(w - 1, 196) + "\xB4");
  printAt(app, top + n - 2, left + 1, menu.at(n));
  printAt(app, top, left + w / 2 - static_cast<int>(menu.at(1).size()) / 2, menu.at(1));
  hideCursor(app);
}

void highlightMenuItem(App& app, const MenuDefinition& menu, int current, int top, int left) {
  drawMenuItems(app, menu, top, left);
  hideCursor(app);
  setColour(app, 7, 0);
  // One row further for the last item, to step over the divider.
  int row = current == itemCount(menu) ? top + current + 1 : top + current;
  printAt(app, row, left + 1, menu.at(current + 3));
  setColour(app, 0, 7);
  hideCursor(app);
}

int menuKeyLoop(App& app, const MenuDefinition& menu, int top, int left) {
  int items = itemCount(menu);
  int current = 1;
  highlightMenuItem(app, menu, current, top, left);
  while (true) {
    Key key = readKeyWaiting(app);
    int code = key.extended() ? key.scan : upperCase(key.code);
    switch (code) {
      case 72:  // Up, and the letter H
        current = current == 1 ? items : current - 1;
        highlightMenuItem(app, menu, current, top, left);
        break;
      case 80:  // Down, and the letter P
        current = current == items ? 1 : current + 1;
        highlightMenuItem(app, menu, current, top, left);
        break;
      case 13:
        return current + 3;
      case 27:
        // ESC counts as choosing the last item.
        return lastIndex(menu);
      case 4:
      case 165:
        toggleDebugMode(app);
        break;
      default:
        // Scan codes overlap letters: Left is 75, the code of 'K', and must not pick an item.
        if (!key.extended()) {
          int chosen = entryForHotLetter(menu, code);
          if (chosen != 0) return chosen;
        }
        break;
    }
  }
}

int waitForChoice(App& app, const int* accepted, int count) {
  // An ended program gives 0, just as ESC does.
  while (!app.vars.programEnded) {
    Key key = readKeyWaiting(app);
    if (!key.extended() && key.code == keycode::escape) return 0;
    for (int i = 0; key.extended() && i < count; ++i) {
      if (key.scan == accepted[i]) return key.scan;
    }
    beep(app);
  }
  return 0;
}

}  // namespace burolink
