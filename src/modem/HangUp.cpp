#include "modem/ModemLink.h"
#include "ui/App.h"
#include "ui/CallProgress.h"
#include "ui/Waits.h"

namespace burolink {

namespace {
constexpr double dtrSeconds = 0.1;
}

// The modem is expected to hang up on the DTR drop; nothing is sent to it.
void hangUp(App& app) {
  SerialDriver& serial = app.io.serial;
  app.progress->message("HANGING UP");
  serial.setDtr(false);
  pauseFor(app, dtrSeconds);
  serial.setDtr(true);
  serial.setDtr(false);
  serial.setDtr(true);
  pauseFor(app, dtrSeconds);
  serial.closePort();
  pauseFor(app, dtrSeconds);
  serial.closePort();
}

}  // namespace burolink
