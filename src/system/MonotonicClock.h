#pragma once
// Milliseconds that only go forward, for the drivers' deadlines.
#include <time.h>

namespace burolink {

inline long monotonicMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec) * 1000L + now.tv_nsec / 1000000L;
}

}  // namespace burolink
