#pragma once
// The waits of the screens, on the program's clock, idle wait and keyboard;
// they give up once the program has ended.

namespace burolink {

struct App;

// One pass of a polling loop found nothing: let the machine wait until input
// comes.
void idle(App& app);
void pauseFor(App& app, double seconds);
// Waits up to the given time; a key press cuts it short and stays waiting.
void pauseUntilKey(App& app, double seconds);

}  // namespace burolink
