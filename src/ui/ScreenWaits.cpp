/*
 * Binds the shared waits to the App's clock, idle wait, keyboard and programEnded flag, so that
 * screens pass only the App and seconds.
 */
#include "ui/ScreenWaits.h"

#include "call/Waits.h"
#include "ui/App.h"

namespace burolink {

void idle(App& app) { app.io.idle.wait(); }

void pauseFor(App& app, double seconds) {
  pauseFor(app.io.clock, app.io.idle, seconds, app.vars.programEnded);
}

void pauseUntilKey(App& app, double seconds) {
  pauseUntilInput(app.io.clock, app.io.idle, seconds, app.vars.programEnded,
                  [&app] { return app.io.keyboard.keyWaiting(); });
}

}  // namespace burolink
