#include "system/LinuxClock.h"

#include <cmath>
#include <cstdio>

namespace burolink {

namespace {

struct Now {
  std::tm local{};
  double secondsOfDay = 0;
};

// The broken-down local time changes once a second, while the polling loops
// read the clock several times a pass: convert only when the second changes.
const std::tm& localTimeOf(time_t seconds) {
  static thread_local time_t cachedSecond = -1;
  static thread_local std::tm cached{};
  if (seconds != cachedSecond) {
    localtime_r(&seconds, &cached);
    cachedSecond = seconds;
  }
  return cached;
}

Now readNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  Now now;
  now.local = localTimeOf(ts.tv_sec);
  now.secondsOfDay = now.local.tm_hour * 3600.0 + now.local.tm_min * 60.0 + now.local.tm_sec +
                     static_cast<double>(ts.tv_nsec) / 1e9;
  if (now.secondsOfDay >= 86400.0) now.secondsOfDay = 86399.999;  // a leap second
  return now;
}

}  // namespace

double quantiseToTick(double secondsSinceMidnight) {
  // The small bias keeps a reading that is already on a tick on that tick:
  // ticks / rate * rate can come back a hair below the whole number.
  double ticks = std::floor(secondsSinceMidnight * pcTicksPerSecond + 1e-7);
  return ticks / pcTicksPerSecond;
}

std::string formatDate(const std::tm& local) {
  char text[40];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
  return text;
}

std::string formatTime(const std::tm& local) {
  char text[40];
  // A leap second (tm_sec 60) reads as 59, as the PC's clock never showed it.
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec);
  return text;
}

std::string formatIsoTimestamp(const std::tm& local) {
  char text[96];
  long offset = local.tm_gmtoff / 60 % (100 * 60);
  char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec > 59 ? 59 : local.tm_sec, sign, offset / 60, offset % 60);
  return text;
}

double LinuxClock::secondsSinceMidnight() { return quantiseToTick(readNow().secondsOfDay); }

double LinuxClock::preciseSecondsSinceMidnight() { return readNow().secondsOfDay; }

std::string LinuxClock::dateText() { return formatDate(readNow().local); }

std::string LinuxClock::timeText() { return formatTime(readNow().local); }

std::string LinuxClock::isoTimestamp() { return formatIsoTimestamp(readNow().local); }

double LinuxClock::secondsToNextTick() {
  double now = readNow().secondsOfDay;
  double next = (std::floor(now * pcTicksPerSecond) + 1) / pcTicksPerSecond;
  return next - now;
}

}  // namespace burolink
