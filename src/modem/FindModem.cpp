#include <string>

#include "modem/ModemLink.h"
#include "modem/ModemSteps.h"
#include "modem/TextMatcher.h"
#include "call/CallContext.h"
#include "call/Waits.h"
#include "system/Ascii.h"

namespace burolink {

namespace {

constexpr long probeSpeed = 1200;
constexpr double probeSeconds = 4;

// Collects what the port answers (zero bytes left out) until "OK" is in it.
// A driver failure meanwhile (a device that vanished) ends the probe.
ModemProbe listenForOk(CallContext& call) {
  SerialDriver& serial = call.serial;
  TextMatcher ok = makeMatcher("OK");
  double start = startTime(call.clock);
  while (!call.programEnded) {
    KeyTaken key = takeKey(call);
    if (key == KeyTaken::escape) return ModemProbe::escape;
    int byte = takeByte(call);
    if (byte > 0) feedByte(ok, static_cast<unsigned char>(byte));
    if (targetSeen(ok)) return ModemProbe::answered;
    if (serial.lastError() != serialerror::none) return ModemProbe::driverFailed;
    if (elapsedSince(call.clock, start) >= probeSeconds) return ModemProbe::noAnswer;
    if (key == KeyTaken::none && byte < 0) call.idle.waitUntil(start + probeSeconds);
  }
  return ModemProbe::programEnded;
}

// Opens the port's chosen line and asks the modem. The port is left open
// only for the caller to close.
ModemProbe probeLine(CallContext& call, int port) {
  SerialDriver& serial = call.serial;
  int failure = serial.openPort(port, standardLineFormat(probeSpeed));
  if (failure == serialerror::none) {
    serial.setCarrierWatch(CarrierWatch::ignored);
    failure = serial.sendText(std::string("at") + ascii::crLf);
  }
  if (failure != serialerror::none) return ModemProbe::driverFailed;
  return listenForOk(call);
}

}  // namespace

// A pool is one port: its lines are asked in order, past those another
// holds, and the first that can be asked answers for the port.
ModemProbe probeForModem(CallContext& call, int port) {
  SerialDriver& serial = call.serial;
  const int lines = serial.lineCount(port);
  for (int line = 1;; ++line) {
    serial.chooseLine(port, line);
    ModemProbe probe = probeLine(call, port);
    if (line == lines || probe != ModemProbe::driverFailed || !heldByAnother(serial.lastError())) return probe;
    serial.closePort();
  }
}

}  // namespace burolink
