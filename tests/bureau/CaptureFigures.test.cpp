/*
 * Checks the byte count shown while a report arrives, both its wording and how often its row is
 * redrawn. countReceived adds to the count and may draw it, figuresDue gives the time the next
 * drawing is owed, and catchUpFigures or showLastFigures brings out what was held back. The test
 * advances the clock by hand between these calls.
 */
#include "bureau/CaptureFigures.h"

#include <gtest/gtest.h>

#include <string>

#include "call/Waits.h"
#include "support/TestPlatform.h"
#include "ui/Primitives.h"

namespace burolink {

namespace {

TEST(CaptureFigures, TextGroupsTheDigitsAndRoundsTheRate) {
  struct Case {
    long bytes;
    double seconds;
    const char* text;
  };
  // Seconds are cut, but the rate divides by the uncut time: 10,000,013 bytes in 3.7 s show as 3
  // SEC and 2,702,706/SEC. Zero seconds must give a rate of 0.
  const Case cases[] = {
      {0, 0, "0 BYTES  0 SEC  0/SEC"},
      {999, 0.5, "999 BYTES  0 SEC  1,998/SEC"},
      {12345, 6.0, "12,345 BYTES  6 SEC  2,058/SEC"},
      {10000013, 3.7, "10,000,013 BYTES  3 SEC  2,702,706/SEC"},
      {1000, 1000.0, "1,000 BYTES  1,000 SEC  1/SEC"},
  };
  for (const Case& c : cases) EXPECT_EQ(figuresText(c.bytes, c.seconds), c.text) << c.bytes;
}

TEST(CaptureFigures, RowFollowsTheBytesAtMostTwiceASecondAndRestsOnAQuietLine) {
  TestPlatform t;
  showAbortBox(t.app, "CALLING EQUIFAX");
  CaptureFigures figures;
  figures.start = startTime(t.clock);
  auto row = [&] { return t.text(14, 11, 44); };
  EXPECT_EQ(figuresDue(figures), Idle::nothingDue);

  countReceived(t.call(), figures, 100);  // the first bytes are shown at once
  EXPECT_NE(row().find("100 BYTES"), std::string::npos) << row();
  t.clock.advance(0.2);
  // Counts add up even when not drawn: 100 and 200 make the 300 seen below.
  countReceived(t.call(), figures, 200);
  EXPECT_NE(row().find("100 BYTES"), std::string::npos) << "not again within half a second";
  EXPECT_NEAR(figuresDue(figures), figures.shownAt + figuresEverySeconds, 1e-9);

  t.clock.advance(0.35);  // the line went quiet: the wait comes back for the rest
  catchUpFigures(t.call(), figures);
  EXPECT_NE(row().find("300 BYTES"), std::string::npos) << row();
  EXPECT_EQ(figuresDue(figures), Idle::nothingDue);

  t.clock.advance(0.1);
  countReceived(t.call(), figures, 5);
  showLastFigures(t.call(), figures);  // the end marker came: the last count at once
  EXPECT_NE(row().find("305 BYTES"), std::string::npos) << row();
  EXPECT_EQ(t.text(13, 11, 44), std::string(44, ' ')) << "the message row is left to the messages";
}

}  // namespace

}  // namespace burolink
