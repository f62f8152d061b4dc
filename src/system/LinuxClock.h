#pragma once
// The local wall clock, read the way the PC's BIOS clock ticks.
#include <ctime>
#include <string>

#include "platform/Platform.h"

namespace burolink {

class LinuxClock : public Clock {
 public:
  double secondsSinceMidnight() override;
  double preciseSecondsSinceMidnight() override;
  std::string dateText() override;
  std::string timeText() override;
  std::string isoTimestamp() override;

  // Seconds from now to the clock's next tick.
  double secondsToNextTick();
};

// The PC's timer: 1573040 ticks a day, about 18.2065 a second.
constexpr double pcTicksPerSecond = 1573040.0 / 86400.0;

// The reading of a tick clock at this exact second of the day: the start of
// the tick it falls in.
double quantiseToTick(double secondsSinceMidnight);
std::string formatDate(const std::tm& local);  // mm-dd-yyyy
std::string formatTime(const std::tm& local);  // hh:mm:ss
// yyyy-mm-ddThh:mm:ss+hh:mm, the offset the zone had at that time.
std::string formatIsoTimestamp(const std::tm& local);

}  // namespace burolink
