#include "call/Waits.h"

#include <cmath>

#include "call/CallContext.h"

namespace burolink {

namespace {

constexpr double secondsPerDay = 86400.0;

// The clock passed midnight, or a start just before it was rounded up to
// the next day's zero.
double wrapAtMidnight(double elapsed) {
  if (elapsed < -secondsPerDay / 2) elapsed += secondsPerDay;
  if (elapsed > secondsPerDay / 2) elapsed -= secondsPerDay;
  return elapsed;
}

}  // namespace

double soonerDue(double first, double second) {
  if (first == Idle::nothingDue) return second;
  if (second == Idle::nothingDue) return first;
  return wrapAtMidnight(first - second) <= 0 ? first : second;
}

double elapsedSince(Clock& clock, double start) {
  return wrapAtMidnight(clock.secondsSinceMidnight() - start);
}

double startTime(Clock& clock) {
  double start = std::round(clock.secondsSinceMidnight());
  return start >= secondsPerDay ? start - secondsPerDay : start;
}

// Pauses are timed on the precise clock: on the tick clock a frame's 0.01 s
// pause would last up to a whole tick and hold back the first screen.
void pauseFor(Clock& clock, Idle& idle, double seconds, const bool& ended) {
  double start = clock.preciseSecondsSinceMidnight();
  auto elapsed = [&] { return wrapAtMidnight(clock.preciseSecondsSinceMidnight() - start); };
  for (double done = elapsed(); !ended && done <= seconds; done = elapsed()) {
    idle.waitAtMost(seconds - done + 0.001);
  }
}

void pauseFor(CallContext& call, double seconds) {
  pauseFor(call.clock, call.idle, seconds, call.programEnded);
}

void pauseUntilKey(CallContext& call, double seconds) {
  pauseUntilInput(call.clock, call.idle, seconds, call.programEnded,
                  [&call] { return call.progress->inputWaiting(); });
}

}  // namespace burolink
