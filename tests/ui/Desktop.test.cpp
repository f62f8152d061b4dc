/*
 * Draws the status screen and its notices onto an in-memory screen and reads characters and
 * attribute bytes back from it. A test first sets the virtual clock or the program variables, then
 * calls one drawing routine, then checks cells by row and column, both counted from 1. An
 * attribute byte holds the background in its high digit and the foreground in its low one, so 0x70
 * is black on light grey and 0x17 light grey on blue.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Version.h"
#include "support/TestPlatform.h"
#include "ui/Desktop.h"
#include "ui/Primitives.h"

namespace burolink {

namespace {

TEST(Desktop, GreetingAndTimeFollowTheClock) {
  struct Case {
    int hour, minute;
    std::string time;  // columns 75 to 80
    std::string greeting;
  };
  // The rows sit on both sides of the greeting changes, 11:59 to 12:00 and 18:59 to 19:00. Hour 0
  // shows as 12 and hour 13 as 1. The padding differs too: 10:15 starts in column 75, but 22:45
  // starts in column 76.
  const std::vector<Case> cases = {
      {0, 30, "12:30 ", "GOOD MORNING  "},   {9, 5, " 9:05 ", "GOOD MORNING  "},
      {10, 15, "10:15 ", "GOOD MORNING  "},  {11, 59, "11:59 ", "GOOD MORNING  "},
      {12, 0, "12:00 ", "GOOD AFTERNOON"},   {12, 15, "12:15 ", "GOOD AFTERNOON"},
      {13, 5, " 1:05 ", "GOOD AFTERNOON"},   {18, 59, " 6:59 ", "GOOD AFTERNOON"},
      {19, 0, " 7:00 ", "GOOD EVENING  "},   {22, 45, " 10:45", "GOOD EVENING  "},
      {23, 59, " 11:59", "GOOD EVENING  "},
  };
  for (const Case& c : cases) {
    TestPlatform t;
    t.clock.set(1996, 5, 3, c.hour, c.minute, 30);
    drawStatusScreen(t.app, 1);
    EXPECT_EQ(t.text(1, 75, 6), c.time) << c.hour << ":" << c.minute;
    EXPECT_EQ(t.text(1, 33, 14), c.greeting) << c.hour << ":" << c.minute;
    EXPECT_EQ(t.text(1, 1, 10), " 5-03-96  ");
  }
}

TEST(Desktop, DateDropsOnlyTheMonthsLeadingZero) {
  struct Case {
    int year, month, day;
    std::string date;
  };
  // Only a month below 10 loses its zero; the day and the two-digit year keep theirs, so 9 January
  // 2001 gives 1-09-01. The shorter date is followed by a blank, which keeps the text at eight
  // columns.
  for (const Case& c : {Case{1996, 5, 3, "5-03-96 "}, Case{1996, 12, 12, "12-12-96"},
                        Case{2001, 1, 9, "1-09-01 "}, Case{1999, 10, 1, "10-01-99"}}) {
    TestPlatform t;
    t.clock.set(c.year, c.month, c.day, 10, 0);
    drawStatusScreen(t.app, 1);
    EXPECT_EQ(t.text(1, 2, 8), c.date);
  }
}

TEST(Desktop, StatusScreenCells) {
  TestPlatform t;
  t.app.vars.titleLine = programAndVersion;
  // Red on red is set first, so the colours checked below must come from the drawing itself.
  setColour(t.app, 4, 4);
  drawStatusScreen(t.app, 1);
  for (int column : {1, 40, 80}) {
    EXPECT_EQ(t.screen().cell(1, column).attr, 0x70) << column;
    EXPECT_EQ(t.screen().cell(25, column).attr, 0x70) << column;
  }
  for (int row : {2, 13, 24}) {
    EXPECT_EQ(t.row(row), std::string(80, '\xB0')) << row;
    EXPECT_EQ(t.screen().cell(row, 1).attr, 0x17);
    EXPECT_EQ(t.screen().cell(row, 80).attr, 0x17);
  }
  // A row is 80 columns, so this holds only while the title is 13 characters long; a longer
  // version text needs a smaller count here.
  EXPECT_EQ(t.row(25), programAndVersion + std::string(67, ' '));
  EXPECT_EQ(t.screen().foreground(), 0);
  EXPECT_EQ(t.screen().background(), 7);
}

TEST(Desktop, DebugModeAndMonochromeBody) {
  struct Case {
    bool debugMode, monochrome;
    std::string rowTwoStart;
    unsigned char bodyAttr;
  };
  for (const Case& c : {Case{true, false, "DEBUG MODE\xB0", 0x17}, Case{false, false, "\xB0\xB0\xB0", 0x17},
                        Case{false, true, "\xB0\xB0\xB0", 0x07},
                        Case{true, true, "DEBUG MODE\xB0", 0x07}}) {
    TestPlatform t;
    t.app.vars.debugMode = c.debugMode;
    t.app.vars.monochrome = c.monochrome;
    drawStatusScreen(t.app, 1);
    EXPECT_EQ(t.text(2, 1, static_cast<int>(c.rowTwoStart.size())), c.rowTwoStart);
    EXPECT_EQ(t.screen().cell(2, 1).attr, c.bodyAttr);
    // Column 11 is the first cell after the ten letters of the debug label, where the shading
    // resumes.
    EXPECT_EQ(t.screen().cell(2, 11).attr, c.bodyAttr);
    EXPECT_EQ(t.row(24), std::string(80, '\xB0'));  // the shading still fills row 24
    EXPECT_EQ(t.screen().cell(24, 80).attr, c.bodyAttr);
  }
}

TEST(Desktop, GreetingLeavesCursorAndColoursAsFound) {
  TestPlatform t;
  t.clock.set(1996, 12, 12, 22, 45);
  // Colours and cursor get values the greeting does not use itself, so a missing restore shows up
  // below.
  setColour(t.app, 4, 1);
  moveCursor(t.app, 7, 12);
  showGreeting(t.app);
  EXPECT_EQ(t.screen().cursorRow(), 7);
  EXPECT_EQ(t.screen().cursorColumn(), 12);
  EXPECT_EQ(t.screen().foreground(), 4);
  EXPECT_EQ(t.screen().background(), 1);
  EXPECT_EQ(t.text(1, 75, 6), " 10:45");
  EXPECT_EQ(t.screen().cell(1, 80).attr, 0x70);
}

TEST(Desktop, UserAbortedNoticeReturnsAtOnce) {
  TestPlatform t;
  showUserAborted(t.app);
  EXPECT_EQ(t.text(11, 28, 19), "User Aborted!!!!!!!");
  EXPECT_EQ(t.foreground(11, 28), 4);
  EXPECT_EQ(t.background(11, 28), 7);
  EXPECT_EQ(t.text(10, 25, 1), "\xDA");
  EXPECT_EQ(t.text(12, 50, 1), "\xD9");
  EXPECT_EQ(t.screen().cell(11, 26).attr, 0x70);
  // The box ends at row 12, column 50; its shadow reaches one row lower and two columns further
  // right, which makes this the outermost shadow cell.
  EXPECT_EQ(t.screen().cell(13, 52).attr, 0x08);  // shadow on the desktop
  EXPECT_EQ(t.screen().foreground(), 0);
  EXPECT_EQ(t.screen().background(), 7);
  // The clock is virtual, so a pause inside the notice would show up as elapsed time.
  EXPECT_LT(t.clock.totalElapsed(), 1.0);
}

}  // namespace

}  // namespace burolink
