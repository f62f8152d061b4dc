#pragma once
// The waits and the clock of the time limits: what every polling loop, on
// the screen or not, is timed with.

namespace burolink {

struct App;

// One pass of a polling loop found nothing: let the machine wait, until
// input comes or, for idleUntil, the clock reaches the loop's next deadline.
void idle(App& app);
void idleUntil(App& app, double due);
// The earlier of two deadlines on the seconds-since-midnight clock.
double soonerDue(double first, double second);
void pauseFor(App& app, double seconds);
// Waits up to the given time; a key press cuts it short and stays waiting.
void pauseUntilKey(App& app, double seconds);

// The clock convention of the time limits: a start time is the clock rounded
// to a whole second; elapsed time also counts across midnight.
double startTime(App& app);
double elapsedSince(App& app, double start);

}  // namespace burolink
