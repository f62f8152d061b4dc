#include "ui/Waits.h"

#include <cmath>

#include "ui/App.h"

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

void idle(App& app) { app.io.idle.wait(); }

void idleUntil(App& app, double due) { app.io.idle.waitUntil(due); }

double soonerDue(double first, double second) {
  if (first == Idle::nothingDue) return second;
  if (second == Idle::nothingDue) return first;
  return wrapAtMidnight(first - second) <= 0 ? first : second;
}

double elapsedSince(App& app, double start) {
  return wrapAtMidnight(app.io.clock.secondsSinceMidnight() - start);
}

double startTime(App& app) {
  double start = std::round(app.io.clock.secondsSinceMidnight());
  return start >= secondsPerDay ? start - secondsPerDay : start;
}

// Pauses are timed on the precise clock: on the tick clock a frame's 0.01 s
// pause would last up to a whole tick and hold back the first screen.
void pauseFor(App& app, double seconds) {
  Clock& clock = app.io.clock;
  double start = clock.preciseSecondsSinceMidnight();
  auto elapsed = [&] { return wrapAtMidnight(clock.preciseSecondsSinceMidnight() - start); };
  for (double done = elapsed(); !app.vars.programEnded && done <= seconds; done = elapsed()) {
    app.io.idle.waitAtMost(seconds - done + 0.001);
  }
}

void pauseUntilKey(App& app, double seconds) {
  double start = app.io.clock.secondsSinceMidnight();
  while (!app.vars.programEnded && elapsedSince(app, start) < seconds) {
    if (app.io.keyboard.keyWaiting()) return;
    idleUntil(app, start + seconds);
  }
}

}  // namespace burolink
