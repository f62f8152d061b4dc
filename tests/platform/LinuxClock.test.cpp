/*
 * Checks the rounding to ticks, the date and time texts and the readings of a live clock. Fixed
 * inputs pin quantiseToTick, formatDate and formatTime exactly. A real LinuxClock differs from run
 * to run, so it is held to ranges, separators and agreement with quantiseToTick.
 */
#include "system/LinuxClock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace burolink {

namespace {

TEST(LinuxClock, ReadingsStepInPcTicks) {
  const double tick = 1.0 / pcTicksPerSecond;
  EXPECT_NEAR(pcTicksPerSecond, 18.2065, 0.0001);
  struct Case {
    double second;
    double reading;
  } cases[] = {
      {0.0, 0.0},
      {tick * 0.99, 0.0},
      {tick, tick},
      {1.0, 18 * tick},           // one second is just past the 18th tick
      {3600.0, 65543 * tick},     // an hour: 65543.4 ticks
      {86399.999, 1573039 * tick},  // the last tick of the day stays below midnight
  };
  for (const auto& c : cases) EXPECT_NEAR(quantiseToTick(c.second), c.reading, 1e-9) << c.second;
  // Steps of 0.013 s are shorter than a tick of about 0.055 s, so each tick is sampled some four
  // times; a reading may neither run ahead nor lag by a whole tick.
  for (double s = 0; s < 120; s += 0.013) {
    double q = quantiseToTick(s);
    EXPECT_LE(q, s + 1e-9);
    EXPECT_GT(q, s - tick);
  }
  EXPECT_LT(quantiseToTick(86399.999), 86400.0);
}

TEST(LinuxClock, DateAndTimeTexts) {
  std::tm t{};
  // tm_year counts from 1900 and tm_mon from 0, so 96 and 4 mean May 1996.
  t.tm_year = 96;
  t.tm_mon = 4;
  t.tm_mday = 3;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 7;
  EXPECT_EQ(formatDate(t), "05-03-1996");
  EXPECT_EQ(formatTime(t), "09:05:07");
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 31;
  t.tm_hour = 23;
  t.tm_min = 59;
  t.tm_sec = 60;  // a leap second
  EXPECT_EQ(formatDate(t), "12-31-2026");
  // Second 60 is shown as 59.
  EXPECT_EQ(formatTime(t), "23:59:59");
}

TEST(LinuxClock, LiveReadingsHaveTheirForms) {
  LinuxClock clock;
  double s = clock.secondsSinceMidnight();
  EXPECT_GE(s, 0.0);
  EXPECT_LT(s, 86400.0);
  EXPECT_NEAR(quantiseToTick(s), s, 1e-6);  // already on a tick
  EXPECT_GT(clock.secondsToNextTick(), 0.0);
  EXPECT_LE(clock.secondsToNextTick(), 1.0 / pcTicksPerSecond + 1e-9);
  double precise = clock.preciseSecondsSinceMidnight();
  EXPECT_GE(precise, 0.0);
  EXPECT_LT(precise, 86400.0);
  EXPECT_LE(quantiseToTick(precise), precise);
  // Between ticks the precise reading moves on; the tick reading does not.
  bool offTick = false;
  // One reading may fall on a tick by chance, so up to 1000 are taken until one does not.
  for (int i = 0; i < 1000 && !offTick; ++i) {
    double p = clock.preciseSecondsSinceMidnight();
    offTick = std::fabs(quantiseToTick(p) - p) > 1e-6;
  }
  EXPECT_TRUE(offTick);
  std::string date = clock.dateText();
  std::string time = clock.timeText();
  // Stops the test on a short text before positions 2 and 5 are read.
  ASSERT_EQ(date.size(), 10u);
  EXPECT_EQ(date[2], '-');
  EXPECT_EQ(date[5], '-');
  ASSERT_EQ(time.size(), 8u);
  EXPECT_EQ(time[2], ':');
  EXPECT_EQ(time[5], ':');
}

}  // namespace

}  // namespace burolink
