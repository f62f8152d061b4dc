#pragma once
// The waits and the clock of the time limits: what every polling loop, on
// the screen or not, is timed with.
#include "platform/Platform.h"

namespace burolink {

class CallContext;

// The earlier of two deadlines on the seconds-since-midnight clock.
double soonerDue(double first, double second);

// The clock convention of the time limits: a start time is the clock rounded
// to a whole second; elapsed time also counts across midnight.
double startTime(Clock& clock);
double elapsedSince(Clock& clock, double start);

// Waits the given time on the precise clock; once `ended` is set it gives up.
void pauseFor(Clock& clock, Idle& idle, double seconds, const bool& ended);
// Waits up to the given time; `inputWaiting` answering true cuts it short,
// leaving the input where it is.
template <typename InputWaiting>
void pauseUntilInput(Clock& clock, Idle& idle, double seconds, const bool& ended,
                     InputWaiting inputWaiting) {
  double start = clock.secondsSinceMidnight();
  while (!ended && elapsedSince(clock, start) < seconds) {
    if (inputWaiting()) return;
    idle.waitUntil(start + seconds);
  }
}

// The same for a call, on its context's clock and face.
void pauseFor(CallContext& call, double seconds);
void pauseUntilKey(CallContext& call, double seconds);

}  // namespace burolink
