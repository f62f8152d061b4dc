/*
 * Checks the drawing routines, the timed waits and the in-memory screen beneath them. Drawing
 * tests put a box or message on a screen of 25 rows by 80 columns and compare characters and
 * attributes separately, since a shadow changes only the attribute. Waiting tests use a virtual
 * clock that can be set close to midnight, so no real time passes. The last tests work on a bare
 * Screen and settle when writing moves to a new row or scrolls, which the full-screen drawing
 * relies on.
 */
#include <gtest/gtest.h>

#include "call/Waits.h"
#include "support/TestPlatform.h"
#include "ui/Primitives.h"

namespace burolink {

namespace {

void fillDesktop(TestPlatform& t) {
  setColour(t.app, 7, 1);
  moveCursor(t.app, 1, 1);
  // 2000 is 25 rows of 80, so the text ends exactly in the last cell and does not scroll.
  print(t.app, std::string(2000, '\xB0'));
}

TEST(Primitives, BoxOnTheDesktopHasADarkGreyShadow) {
  TestPlatform t;
  fillDesktop(t);
  setColour(t.app, 0, 7);
  // The arguments are top, left, bottom and right. The shadow takes the two columns to the right,
  // 60 and 61, from the second row down, and the row below from column 23, two in from the left
  // edge.
  drawBox(t.app, 9, 21, 12, 59);
  EXPECT_EQ(t.text(9, 21, 3), "\xDA\xC4\xC4");
  EXPECT_EQ(t.text(12, 59, 1), "\xD9");
  for (int row = 10; row <= 13; ++row) {
    for (int column : {60, 61}) {
      EXPECT_EQ(t.screen().cell(row, column).attr, 8) << row << "," << column;
      EXPECT_EQ(t.text(row, column, 1), "\xB0");  // the character stays readable
    }
  }
  for (int column = 23; column <= 61; ++column) EXPECT_EQ(t.screen().cell(13, column).attr, 8);
  EXPECT_EQ(t.screen().cell(13, 22).attr, 0x17);  // left of the shadow untouched
  EXPECT_EQ(t.screen().cell(9, 60).attr, 0x17);   // top row has no shadow
}

TEST(Primitives, ShadowShadeFollowsTheCornerCell) {
  struct Case {
    int cornerForeground;
    int shade;
  };
  // The shade is the foreground of the corner cell less 8, and 8 itself whenever that would give
  // black or less. So 15 gives 7 and 9 gives 1, while 8, 7 and 0 give 8.
  for (Case c : {Case{15, 7}, Case{9, 1}, Case{8, 8}, Case{7, 8}, Case{0, 8}}) {
    TestPlatform t;
    // The corner is one row below and one column right of the box, at row 6, column 11. It has to
    // be coloured before the call, which reads it.
    t.screen().setAttribute(6, 11, static_cast<unsigned char>(c.cornerForeground));
    drawShadow(t.app, 2, 2, 5, 10);
    EXPECT_EQ(t.screen().cell(3, 11).attr, c.shade) << c.cornerForeground;
    EXPECT_EQ(t.screen().cell(6, 4).attr, c.shade) << c.cornerForeground;
  }
}

TEST(Primitives, FrameOneColumnWideHasNoInterior) {
  TestPlatform t;
  // The left and right edges are neighbouring columns, so no horizontal line is left between the
  // corners.
  drawFrame(t.app, 2, 5, 4, 6);
  EXPECT_EQ(t.text(2, 5, 2), "\xDA\xBF");
  EXPECT_EQ(t.text(3, 5, 2), "\xB3\xB3");
  EXPECT_EQ(t.text(4, 5, 2), "\xC0\xD9");
}

TEST(Primitives, ProgressMessageIsCentredOnTheMessageLine) {
  TestPlatform t;
  showAbortBox(t.app, "CALLING EQUIFAX");
  EXPECT_EQ(t.text(11, 26, 15), "CALLING EQUIFAX");
  EXPECT_EQ(t.text(16, 24, 18), "Press ESC to Abort");
  // The inside of the window is columns 11 to 55, 45 wide. Twenty characters leave 25, of which 12
  // go to the left, so the text starts in column 23.
  showProgress(t.app, std::string(20, 'A'));
  EXPECT_EQ(t.text(13, 22, 2), " A");
  EXPECT_EQ(t.foreground(13, 23), 4);
  EXPECT_EQ(t.background(13, 23), 7);
  showProgress(t.app, std::string(44, 'B'));
  // The two literals are kept apart because B is a hex digit and would be read as part of the
  // escape.
  EXPECT_EQ(t.text(13, 10, 2), "\xB3" "B");
  EXPECT_EQ(t.text(13, 54, 3), "B \xB3");
}

// The failure box under the progress window takes as many rows as its text
// needs, keeps the reason and the fix whole and touches no cell beyond its
// frame and shadow.
TEST(Primitives, FailureDetailWrapsOverTheRowsItNeeds) {
  const std::string byId = "/dev/serial/by-id/usb-USRobotics_USR5637_56K_Faxmodem-if00-x";
  // The case name and the expected row count rest on this length, so a change to the path stops
  // the test here.
  ASSERT_EQ(byId.size(), 60u);
  struct Case {
    const char* name;
    std::string detail;
    int rows;
    std::string whole;  // stands unbroken in the rows, joined by blanks
  };
  // The rows inside the box hold 74 characters. The last path cannot fit, so only the reason after
  // it has to come through whole.
  const Case cases[] = {
      {"a 60-character by-id path", "COM2 = " + byId + ": no such device (unplugged?)", 2,
       "no such device (unplugged?)"},
      {"a long URL", "COM2 = rfc2217://modem-server.back-office.example.com:99999: not rfc2217://HOST:PORT or tcp://HOST:PORT",
       2, "not rfc2217://HOST:PORT or tcp://HOST:PORT"},
      {"a short one", "COM2 is set to none (BUROLINK_COM2)", 1, "COM2 is set to none (BUROLINK_COM2)"},
      {"a path wider than the box", "COM2 = /dev/" + std::string(400, 'x') + ": Input/output error", 3,
       ": Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPlatform t;
    fillDesktop(t);
    showAbortBox(t.app, "CALLING EQUIFAX");
    // A copy taken after the progress window is drawn, so the comparison below sees only what the
    // failure box changes.
    Screen before = t.screen();
    showFailureDetail(t.app, c.detail);
    // The top edge is fixed at row 19 and the bottom follows the text: two rows of text put it on
    // row 22, three on row 23.
    const int bottom = 19 + c.rows + 1;
    EXPECT_EQ(t.text(19, 3, 1), "\xDA");
    EXPECT_EQ(t.text(bottom, 3, 76), "\xC0" + std::string(74, '\xC4') + "\xD9");
    std::string joined;
    for (int row = 20; row < bottom; ++row) {
      EXPECT_EQ(t.text(row, 3, 1) + t.text(row, 78, 1), "\xB3\xB3") << row;
      std::string inside = t.text(row, 4, 74);
      std::size_t first = inside.find_first_not_of(' ');
      // A blank row would make the substr below start past the end of the string, so the test
      // stops here instead.
      ASSERT_NE(first, std::string::npos) << row;
      joined += (joined.empty() ? "" : " ") + inside.substr(first, inside.find_last_not_of(' ') - first + 1);
    }
    EXPECT_NE(joined.find(c.whole), std::string::npos) << joined;
    // Only the detail with the path of 400 characters is longer than this, and it has to be
    // shortened to fit its three rows.
    if (c.detail.size() < 200) {
      EXPECT_EQ(joined, c.detail) << "nothing cut when it fits";
    }
    for (int row = 1; row <= Screen::rows; ++row) {
      for (int column = 1; column <= Screen::cols; ++column) {
        bool inBox = row >= 19 && row <= bottom && column >= 3 && column <= 78;
        // The shadow is cut off at the screen edge to columns 79 and 80. In it the attribute may
        // change, but the characters must stay as they were.
        bool inShadow = (row >= 20 && row <= bottom + 1 && column >= 79) || (row == bottom + 1 && column >= 5);
        if (inBox) continue;
        EXPECT_EQ(t.screen().cell(row, column).ch, before.cell(row, column).ch) << row << "," << column;
        if (!inShadow) {
          EXPECT_EQ(t.screen().cell(row, column).attr, before.cell(row, column).attr) << row << "," << column;
        }
      }
    }
  }
}

// A failure that would run past the progress window's frame from its column
// ends inside it, on a row cleared of the message before it.
TEST(Primitives, ProgressFailureEndsInsideTheFrame) {
  struct Case {
    std::string message;
    int column;  // where it stands
  };
  // Column 25 is asked for each time, but the text must end by column 55. The first message has 40
  // characters, so it moves left to column 16; the short one stays at 25; the one of 60 is cut to
  // 45 and starts in column 11.
  const Case cases[] = {
      {"ERROR! MODEM NOT RESPONDING ERROR #  70 ", 16},
      {"SHORT ONE", 25},
      {std::string(60, 'W'), 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TestPlatform t;
    showAbortBox(t.app, "CALLING EQUIFAX");
    // An earlier message is written first so that any letters it left behind would show in the row
    // compared below.
    showProgress(t.app, "Initializing Modem!");
    showProgressFailure(t.app, 25, c.message);
    std::string shown = c.message.substr(0, 45);
    std::string row = t.text(13, 10, 47);
    EXPECT_EQ(row, "\xB3" + std::string(c.column - 11, ' ') + shown +
                       std::string(56 - c.column - shown.size(), ' ') + "\xB3");
    EXPECT_EQ(t.foreground(13, c.column), 4);
    EXPECT_EQ(t.screen().foreground(), 0) << "black on grey after it";
  }
  TestPlatform t;
  showAbortBox(t.app, "CALLING EQUIFAX");
  showAnyKeyLine(t.app);
  // The line has 25 characters, so with ten blanks on either side it fills the 45 columns and
  // nothing remains of the text about ESC.
  EXPECT_EQ(t.text(16, 10, 47), "\xB3" + std::string(10, ' ') + "Press Any Key To Continue" + std::string(10, ' ') + "\xB3");
}

TEST(Primitives, WaitKeyGivesTheLastCharacter) {
  TestPlatform t;
  t.keys.fn(1).type("a");
  // A function key has no character code, so its scan code is returned in the same number: 59 for
  // F1.
  EXPECT_EQ(waitKey(t.app), 59);
  EXPECT_EQ(waitKey(t.app), 'a');
}

TEST(Primitives, PauseEndsAfterItsTimeAcrossMidnight) {
  TestPlatform t;
  // The pause starts half a second before midnight. The time of day drops back to zero on the way,
  // and a plain subtraction would give a large negative time.
  t.clock.set(1996, 5, 3, 23, 59, 59.5);
  pauseFor(t.app, 2.0);
  EXPECT_GE(t.clock.totalElapsed(), 2.0);
  EXPECT_LT(t.clock.totalElapsed(), 2.2);
  EXPECT_EQ(t.clock.dateText(), "05-04-1996");
}

TEST(Primitives, StartTimeRoundedUpToMidnightCountsFromThere) {
  TestPlatform t;
  t.clock.set(1996, 5, 3, 23, 59, 59.6);
  double start = startTime(t.clock);
  EXPECT_EQ(start, 0.0);
  // The start was rounded up to midnight, which is still 0.4 seconds ahead, so the elapsed time is
  // slightly negative instead of almost a full day.
  EXPECT_NEAR(elapsedSince(t.clock, start), -0.4, 0.06);
  t.clock.advance(10);
  EXPECT_NEAR(elapsedSince(t.clock, start), 9.6, 0.06);
}

TEST(Primitives, PauseUntilKeyLeavesTheKeyWaiting) {
  TestPlatform t;
  t.keys.atTime(0.5).escape();
  pauseUntilKey(t.app, 5.0);
  EXPECT_LT(t.clock.totalElapsed(), 1.0);
  // The pause ended because of the key but did not take it, so the caller can still find out that
  // it was esc.
  EXPECT_TRUE(escapePressed(t.app));
}

TEST(Screen, ControlBytesAreStoredAsGlyphsButLineEndsMove) {
  Screen screen;
  screen.moveCursor(13, 11);
  screen.write(std::string("\x1b[2J\x07", 5));
  EXPECT_EQ(screen.text(13, 11, 5), std::string("\x1b[2J\x07", 5));
  // A carriage return goes to column 1 of the next row, not back to the start of the same one.
  screen.write("\r");
  EXPECT_EQ(screen.cursorRow(), 14);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(Screen, WritingPastTheLastCellScrolls) {
  Screen screen;
  screen.moveCursor(1, 1);
  screen.write("TOP");
  screen.moveCursor(25, 80);
  // X fills the last cell and Y needs a new row, so the screen moves up by one: X ends in row 24
  // and the top row is lost.
  screen.write("XY");
  EXPECT_EQ(screen.text(24, 80, 1), "X");
  EXPECT_EQ(screen.text(25, 1, 1), "Y");
  EXPECT_NE(screen.text(1, 1, 3), "TOP");
}

TEST(Screen, FillingTheLastCellDoesNotScroll) {
  Screen screen;
  screen.write("TOP");
  screen.moveCursor(25, 1);
  // The scroll waits for the next character, so a full bottom row can be drawn without losing the
  // top one.
  screen.write(std::string(80, '='));
  EXPECT_EQ(screen.text(1, 1, 3), "TOP");
  EXPECT_EQ(screen.text(25, 80, 1), "=");
}

}  // namespace

}  // namespace burolink
