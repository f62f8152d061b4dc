#include "ui/Menus.h"
// Placeholder bodies.
int runMenu(App&, const MenuDefinition& menu, int, int, int) { return menu.upperBound() - 3; }
int menuKeyLoop(App&, const MenuDefinition& menu, int, int) { return menu.upperBound(); }
void highlightMenuItem(App&, const MenuDefinition&, int, int, int) {}
void drawMenuItems(App&, const MenuDefinition&, int, int) {}
