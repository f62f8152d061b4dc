#include <string>

#include "modem/ModemLink.h"
#include "modem/ModemSteps.h"
#include "modem/TextMatcher.h"
#include "ui/App.h"
#include "ui/Waits.h"

namespace burolink {

namespace {

constexpr long probeSpeed = 1200;
constexpr double probeSeconds = 4;

// Collects what the port answers (zero bytes left out) until "OK" is in it.
// A driver failure meanwhile (a device that vanished) ends the probe.
ModemProbe listenForOk(App& app) {
  SerialDriver& serial = app.io.serial;
  TextMatcher ok = makeMatcher("OK");
  double start = startTime(app);
  while (!app.vars.programEnded) {
    KeyTaken key = takeKey(app);
    if (key == KeyTaken::escape) return ModemProbe::escape;
    int byte = takeByte(app);
    if (byte > 0) feedByte(ok, static_cast<unsigned char>(byte));
    if (targetSeen(ok)) return ModemProbe::answered;
    if (serial.lastError() != serialerror::none) return ModemProbe::driverFailed;
    if (elapsedSince(app, start) >= probeSeconds) return ModemProbe::noAnswer;
    if (key == KeyTaken::none && byte < 0) idleUntil(app, start + probeSeconds);
  }
  return ModemProbe::programEnded;
}

// Opens the port's chosen line and asks the modem. The port is left open
// only for the caller to close.
ModemProbe probeLine(App& app, int port) {
  SerialDriver& serial = app.io.serial;
  int failure = serial.openPort(port, standardLineFormat(probeSpeed));
  if (failure == serialerror::none) {
    serial.setCarrierWatch(CarrierWatch::ignored);
    failure = serial.sendText("at" + app.vars.crLf);
  }
  if (failure != serialerror::none) return ModemProbe::driverFailed;
  return listenForOk(app);
}

}  // namespace

// A pool is one port: its lines are asked in order, past those another
// holds, and the first that can be asked answers for the port.
ModemProbe probeForModem(App& app, int port) {
  SerialDriver& serial = app.io.serial;
  const int lines = serial.lineCount(port);
  for (int line = 1;; ++line) {
    serial.chooseLine(port, line);
    ModemProbe probe = probeLine(app, port);
    if (line == lines || probe != ModemProbe::driverFailed || !heldByAnother(serial.lastError())) return probe;
    serial.closePort();
  }
}

}  // namespace burolink
