#pragma once
// Vertical pop-up menus on the desktop.
#include <string>
#include <vector>

namespace burolink {

struct App;

// Entries indexed from 1: title, interior width minus 2, colour flag, items.
struct MenuDefinition {
  std::vector<std::string> entries{""};  // entries[0] is unused

  void add(const std::string& entry) { entries.push_back(entry); }
  int upperBound() const { return static_cast<int>(entries.size()) - 1; }
  const std::string& at(int index) const { return entries[static_cast<std::size_t>(index)]; }
};

int runMenu(App& app, const MenuDefinition& menu, int top, int left, int background);
int menuKeyLoop(App& app, const MenuDefinition& menu, int top, int left);
void highlightMenuItem(App& app, const MenuDefinition& menu, int current, int top, int left);
void drawMenuItems(App& app, const MenuDefinition& menu, int top, int left);

// Waits for one of the accepted function keys and gives its scan code; ESC
// gives 0, anything else beeps. The whole key counts: a plain ';' or 'D'
// shares its code with F1 or F10 and must not start a paid call.
int waitForChoice(App& app, const int* accepted, int count);

}  // namespace burolink
