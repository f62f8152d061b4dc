/*
 * Runs small invented menus with scripted keys and checks the chosen entry, the highlighted bar
 * and the drawn frame. A definition is a flat list of title, two numbers and then the items, so
 * the first item is entry 4. The inner key loop returns that entry index, while runMenu draws the
 * desktop and box as well and returns the item number counted from 1, three less. Keys must be
 * queued before either call, and the last one has to choose an item, because both wait until that
 * happens.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestPlatform.h"
#include "ui/Menus.h"
#include "ui/Primitives.h"

namespace burolink {

namespace {

// Three items 31 wide under a title, a separator above the last; the
// program's own menus are checked where the program runs them.
MenuDefinition threeItems() {
  MenuDefinition menu;
  // The number after the title is one less than the item width, 30 for items of 31 characters. The
  // item texts are padded with blanks to that width so that the bar covers the full row.
  menu.add("Orchard");
  menu.add("30");
  menu.add("1");
  menu.add(" A) Apples                     ");
  menu.add(" B) Pears and quinces          ");
  menu.add(" X) Leave the orchard          ");
  return menu;
}

// True when the whole item row (columns 10 to 40) is the bar: light grey on black.
bool barOn(TestPlatform& t, int row) {
  for (int column = 10; column <= 40; ++column) {
    // One cell with another attribute is enough to fail, so a bar that stops short of the frame
    // does not count.
    if (t.screen().cell(row, column).attr != 0x07) return false;
  }
  return true;
}

TEST(Menus, KeysMoveTheBarAndChooseAnEntry) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    int chosen;  // entry index
    // Screen row of the bar when the loop returns. A hot letter or esc chooses without moving the
    // bar, so this row can differ from the row of the chosen item.
    int barRow;
  };
  const Key enter{13, 0}, up{0, 72}, down{0, 80}, esc{27, 0};
  auto ch = [](char c) { return Key{static_cast<unsigned char>(c), 0}; };
  // With the box at row 4 the items are on rows 5, 6 and 8, and row 7 is the separator. From the
  // first item, up wraps to row 8 and a second up skips the separator to row 6, entry 5. The
  // arrows' scan codes 72 and 80 are also the character codes of H and P, which move the bar the
  // same way.
  const std::vector<Case> cases = {
      {"enter on the first item", {enter}, 4, 5},
      {"down", {down, enter}, 5, 6},
      {"down to the last item below the separator", {down, down, enter}, 6, 8},
      {"up from the first item wraps to the last", {up, enter}, 6, 8},
      {"down from the last item wraps to the first", {down, down, down, enter}, 4, 5},
      {"up twice", {up, up, enter}, 5, 6},
      {"h is up", {ch('h'), enter}, 6, 8},
      {"H is up", {ch('H'), enter}, 6, 8},
      {"p is down", {ch('p'), enter}, 5, 6},
      {"P is down", {ch('P'), enter}, 5, 6},
      {"hot letter in lower case chooses at once", {ch('b')}, 5, 5},
      {"hot letter in upper case", {ch('X')}, 6, 5},
      {"hot letter after moving", {down, ch('a')}, 4, 6},
      {"esc chooses the last item", {esc}, 6, 5},
      {"esc after moving still chooses the last item", {down, esc}, 6, 6},
      {"keys without a meaning are ignored",
       {ch('q'), ch(')'), ch(' '), Key{0, 59}, Key{0, 75}, Key{9, 0}, Key{0, 30}, enter},
       4,
       5},
  };
  for (const Case& c : cases) {
    TestPlatform t;
    MenuDefinition menu = threeItems();
    // The key loop is called directly here, so the test sets the colours and draws the box that
    // runMenu would otherwise provide.
    setColour(t.app, 0, 7);
    drawBox(t.app, 4, 9, 9, 41);
    for (const Key& key : c.keys) t.keys.press(key);
    EXPECT_EQ(menuKeyLoop(t.app, menu, 4, 9), c.chosen) << c.name;
    EXPECT_TRUE(t.keys.empty()) << c.name;
    // Checking the three item rows also proves that the bar was taken off the rows it left.
    for (int row : {5, 6, 8}) EXPECT_EQ(barOn(t, row), row == c.barRow) << c.name << " row " << row;
  }
}

TEST(Menus, GeometryAndColours) {
  TestPlatform t;
  t.keys.escape();
  // Esc picks the last item, number 3, and the menu stays on the screen afterwards, so its cells
  // can be checked.
  EXPECT_EQ(runMenu(t.app, threeItems(), 4, 9, 1), 3);
  EXPECT_EQ(t.text(4, 9, 1), "\xDA");
  EXPECT_EQ(t.text(4, 41, 1), "\xBF");
  EXPECT_EQ(t.text(9, 9, 1), "\xC0");
  EXPECT_EQ(t.text(9, 41, 1), "\xD9");
  // The inside of the box runs from column 10 to 40; a title of 7 leaves 24 columns, 12 on either
  // side, so it starts in column 22.
  EXPECT_EQ(t.text(4, 22, 7), "Orchard");
  EXPECT_EQ(t.text(4, 21, 1), "\xC4");
  EXPECT_EQ(t.text(5, 9, 33), "\xB3 A) Apples                     \xB3");
  EXPECT_EQ(t.text(6, 10, 31), " B) Pears and quinces          ");
  EXPECT_EQ(t.text(7, 9, 33), "\xC3" + std::string(31, '\xC4') + "\xB4");
  EXPECT_EQ(t.text(8, 10, 31), " X) Leave the orchard          ");
  EXPECT_TRUE(barOn(t, 5));
  EXPECT_EQ(t.screen().cell(6, 10).attr, 0x70);  // items black on light grey
  EXPECT_EQ(t.screen().cell(4, 9).attr, 0x70);
  EXPECT_EQ(t.screen().cell(4, 22).attr, 0x70);
  EXPECT_EQ(t.screen().cell(10, 42).attr, 0x08);  // shadow
  EXPECT_EQ(t.screen().cell(10, 11).attr, 0x08);
  EXPECT_EQ(t.screen().cell(10, 10).attr, 0x17);  // desktop beside it
  EXPECT_EQ(t.screen().cell(9, 42).attr, 0x08);
  EXPECT_EQ(t.screen().cell(4, 42).attr, 0x17);
  // The shading above the box shows that runMenu drew the desktop first.
  EXPECT_EQ(t.text(3, 9, 1), "\xB0");
  EXPECT_FALSE(t.screen().cursorVisible());
}

TEST(Menus, RunMenuReturnsTheItemNumber) {
  struct Case {
    char key;
    int item;
  };
  // Esc (27) gives the last item and enter (13) the first, where the bar starts; the letters work
  // in either case.
  for (Case c : {Case{'a', 1}, Case{'B', 2}, Case{'x', 3}, Case{27, 3}, Case{13, 1}}) {
    TestPlatform t;
    t.keys.code(c.key);
    MenuDefinition wide;
    for (const char* entry : {"Twenty-Eight Characters Long", "32", "0",
                              " A) First                        ",
                              " B) Second                       ",
                              " X) Last                         "}) {
      wide.add(entry);
    }
    EXPECT_EQ(runMenu(t.app, wide, 4, 9, 1), c.item) << c.key;
    EXPECT_EQ(t.text(9, 43, 1), "\xD9");  // w = 34
    // The inside is 33 wide and the title 28, which leaves 5 columns: 2 go to the left and the odd
    // one to the right, so the title starts in column 12.
    EXPECT_EQ(t.text(4, 12, 28), "Twenty-Eight Characters Long");
  }
}

TEST(Menus, WaitingForAKeyHasNothingDue) {
  // No clock is shown while a menu waits, so only a key can end the sleep.
  TestPlatform t;
  // The key arrives only after 30 virtual seconds, which forces the menu to sleep at least once.
  t.keys.atTime(30).code('x');
  EXPECT_EQ(runMenu(t.app, threeItems(), 4, 9, 1), 3);
  // Without this check the loop below would pass on an empty list.
  ASSERT_FALSE(t.idle.dues.empty());
  for (double due : t.idle.dues) EXPECT_EQ(due, Idle::nothingDue);
}

TEST(Menus, OneItemMenuHasOnlyTheSeparatorAboveItsItem) {
  MenuDefinition menu;
  menu.add("Quit");
  menu.add("10");
  menu.add("1");
  menu.add(" Q) Quit   ");
  TestPlatform t;
  // Down and up both wrap round to the only item, so enter still chooses it.
  t.keys.scan(80).scan(72).enter();
  EXPECT_EQ(runMenu(t.app, menu, 3, 5, 1), 1);
  EXPECT_EQ(t.text(3, 5, 13), "\xDA\xC4\xC4\xC4Quit\xC4\xC4\xC4\xC4\xBF");
  // The separator belongs above the last item, which here is also the first, so it comes directly
  // under the title row.
  EXPECT_EQ(t.text(4, 5, 13), "\xC3" + std::string(11, '\xC4') + "\xB4");
  EXPECT_EQ(t.text(5, 5, 13), "\xB3 Q) Quit   \xB3");
  EXPECT_EQ(t.text(6, 5, 13), "\xC0" + std::string(11, '\xC4') + "\xD9");
  EXPECT_EQ(t.screen().cell(5, 6).attr, 0x07);  // the bar
  EXPECT_EQ(t.screen().cell(5, 16).attr, 0x07);
  EXPECT_EQ(t.screen().cell(5, 17).attr, 0x70);  // the frame
}

TEST(Menus, CtrlDTogglesDebugModeShownAtTheNextDraw) {
  TestPlatform t;
  MenuDefinition menu = threeItems();
  // Code 4 is Ctrl+D. It does not end the menu, so an esc must follow it.
  t.keys.code(4).escape();
  runMenu(t.app, menu, 4, 9, 1);
  EXPECT_TRUE(t.app.vars.debugMode);
  EXPECT_NE(t.text(2, 1, 10), "DEBUG MODE");  // not redrawn at once

  // Debug mode is on at this point, and code 4 alone would turn it off. It ends up on, so code 165
  // must toggle it as well, and the two cancel out.
  t.keys.code(165).code(4).escape();
  runMenu(t.app, menu, 4, 9, 1);
  // The label is there because the mode was already on when this run drew the desktop.
  EXPECT_EQ(t.text(2, 1, 10), "DEBUG MODE");
  EXPECT_TRUE(t.app.vars.debugMode);

  t.keys.code(4).escape();
  runMenu(t.app, menu, 4, 9, 1);
  EXPECT_FALSE(t.app.vars.debugMode);
  // The previous run drew its label before the mode was switched off, so one more draw is needed
  // to see the shading back in row 2.
  t.keys.escape();
  runMenu(t.app, menu, 4, 9, 1);
  EXPECT_EQ(t.text(2, 1, 10), std::string(10, '\xB0'));
}

}  // namespace

}  // namespace burolink
