#include <string>

#include "modem/ModemLink.h"
#include "modem/ModemSteps.h"
#include "modem/TextMatcher.h"
#include "ui/App.h"
#include "ui/Desktop.h"
#include "ui/Primitives.h"

namespace burolink {

namespace {

constexpr long probeSpeed = 1200;
constexpr double probeSeconds = 4;

enum class Probe { noAnswer, answered, driverFailed, escape, programEnded };

void showNoModemOnPort(App& app, int port) {
  showProgressFailure(app, 25, "PORT" + withLeadingBlank(port) + " SHOWS NO MODEM ");
}

// Collects what the port answers (zero bytes left out) until "OK" is in it.
// A driver failure meanwhile (a device that vanished) ends the probe.
Probe listenForOk(App& app) {
  SerialDriver& serial = app.io.serial;
  TextMatcher ok = makeMatcher("OK");
  double start = startTime(app);
  while (!app.vars.programEnded) {
    KeyTaken key = takeKey(app);
    if (key == KeyTaken::escape) return Probe::escape;
    int byte = takeByte(app);
    if (byte > 0) feedByte(ok, static_cast<unsigned char>(byte));
    if (targetSeen(ok)) return Probe::answered;
    if (serial.lastError() != serialerror::none) return Probe::driverFailed;
    if (elapsedSince(app, start) >= probeSeconds) return Probe::noAnswer;
    if (key == KeyTaken::none && byte < 0) idleUntil(app, start + probeSeconds);
  }
  return Probe::programEnded;
}

// Opens the port's chosen line and asks the modem. The port is left open
// only for the caller to close.
Probe probeLine(App& app, int port) {
  SerialDriver& serial = app.io.serial;
  int failure = serial.openPort(port, standardLineFormat(probeSpeed));
  if (failure == serialerror::none) {
    serial.setCarrierWatch(CarrierWatch::ignored);
    failure = serial.sendText("at" + app.vars.crLf);
  }
  if (failure != serialerror::none) return Probe::driverFailed;
  return listenForOk(app);
}

// A pool is one port: its lines are asked in order, past those another
// holds, and the first that can be asked answers for the port.
Probe probePort(App& app, int port) {
  SerialDriver& serial = app.io.serial;
  const int lines = serial.lineCount(port);
  for (int line = 1;; ++line) {
    serial.chooseLine(port, line);
    Probe probe = probeLine(app, port);
    if (line == lines || probe != Probe::driverFailed || !heldByAnother(serial.lastError())) return probe;
    serial.closePort();
  }
}

}  // namespace

int findModem(App& app) {
  SerialDriver& serial = app.io.serial;
  drawStatusScreen(app, 1);
  showAbortBox(app, "FINDING MODEM");
  for (int port = 1; port <= 4; ++port) {
    showProgress(app, "CHECKING COM" + std::to_string(port) + " FOR MODEM");
    pauseUntilKey(app, 1);
    if (app.vars.programEnded) return 0;
    Probe probe = probePort(app, port);
    if (probe == Probe::answered) {
      showProgress(app, "FOUND A MODEM ON COM" + std::to_string(port));
      pauseUntilKey(app, 5);
      drawStatusScreen(app, 1);
      serial.closePort();
      return port;
    }
    // a port whose driver fails shows no modem; the search goes on
    if (probe == Probe::driverFailed) showNoModemOnPort(app, port);
    serial.closePort();
    if (probe == Probe::escape || probe == Probe::programEnded) return 0;
  }
  showProgress(app, "NO MODEM FOUND (1-4)!");
  pauseUntilKey(app, 4);
  return 0;
}

}  // namespace burolink
