/*
 * Tries COM1 to COM4 in turn and returns the first port where a modem answers, or 0. Each probe is
 * followed by closePort, whatever its outcome, so the next port starts with none open and the
 * caller gets a number, not an open port.
 */
#include "shell/ModemSearch.h"

#include <string>

#include "modem/ModemLink.h"
#include "modem/ModemSteps.h"
#include "ui/App.h"
#include "ui/Desktop.h"
#include "ui/Primitives.h"

namespace burolink {

namespace {

void showNoModemOnPort(App& app, int port) {
  showProgressFailure(app, 25, "PORT" + withLeadingBlank(port) + " SHOWS NO MODEM ");
}

}  // namespace

int findModem(App& app) {
  SerialDriver& serial = app.io.serial;
  drawStatusScreen(app, 1);
  showAbortBox(app, "FINDING MODEM");
  CallContext call = screenCallContext(app);
  for (int port = 1; port <= 4; ++port) {
    showProgress(app, "CHECKING COM" + std::to_string(port) + " FOR MODEM");
    pauseUntilKey(app, 1);
    // The program may have been ended during the pause; leaving here avoids starting another
    // probe.
    if (app.vars.programEnded) return 0;
    ModemProbe probe = probeForModem(call, port);
    if (probe == ModemProbe::answered) {
      showProgress(app, "FOUND A MODEM ON COM" + std::to_string(port));
      pauseUntilKey(app, 5);
      drawStatusScreen(app, 1);
      serial.closePort();
      return port;
    }
    // a port whose driver fails shows no modem; the search goes on
    if (probe == ModemProbe::driverFailed) showNoModemOnPort(app, port);
    serial.closePort();
    // Checked after the close, so that a search broken off leaves no port open either.
    if (probe == ModemProbe::escape || probe == ModemProbe::programEnded) return 0;
  }
  showProgress(app, "NO MODEM FOUND (1-4)!");
  pauseUntilKey(app, 4);
  return 0;
}

}  // namespace burolink
