#include <string>

#include "config/ConfigRecord.h"
#include "modem/ModemLink.h"
#include "modem/ModemSteps.h"
#include "modem/TextMatcher.h"
#include "shell/App.h"
#include "ui/Primitives.h"
#include "ui/TextHelpers.h"

namespace {

constexpr double answerSeconds = 6;

// The driver refused: say so with its number, wait for a key, give up.
int failWithDriverError(App& app, int failure) {
  setColour(app, 4, 7);
  moveCursor(app, 13, 25);
  printLine(app, std::string("ERROR! MODEM NOT RESPONDING") + " ERROR # " + numberText(failure));
  setColour(app, 0, 7);
  waitKey(app);
  app.io.serial.closePort();
  return NO;
}

// Waits for the modem's "OK"; only printable bytes count. False when the
// wait was given up, with the port closed.
bool awaitOk(App& app) {
  SerialDriver& serial = app.io.serial;
  TextMatcher ok = makeMatcher("OK");
  double start = startTime(app);
  while (!app.vars.programEnded) {
    KeyTaken key = takeKey(app);
    if (key == KeyTaken::escape) {
      serial.closePort();
      return false;
    }
    int byte = takeByte(app);
    if (byte >= 32 && byte <= 127) {
      feedByte(ok, static_cast<unsigned char>(byte));
      if (app.vars.debugMode == YES) print(app, std::string(1, static_cast<char>(byte)) + "|");
    }
    bool answered = targetSeen(ok);
    if (elapsedSince(app, start) > answerSeconds) {
      showProgress(app, "TIMOUT! MODEM NOT RESPONDING");
      pause(app, 3);
      serial.closePort();
      return false;
    }
    if (answered) return true;
    if (key == KeyTaken::none && byte < 0) idle(app);
  }
  serial.closePort();
  return false;
}

}  // namespace

int initModem(App& app, const ConfigRecord& config, std::string& initString, long speed) {
  SerialDriver& serial = app.io.serial;
  showProgress(app, "Initializing Modem!");
  int failure = serial.openPort(config.comPort, config.irq, lineformat::dataBits,
                                lineformat::evenParity, speed, lineformat::xonXoff);
  if (failure != serialerror::none) return failWithDriverError(app, failure);
  serial.setCarrierWatch(lineformat::carrierIgnored);
  initString += app.vars.crLf;

  std::string resetString(config.modemResetString, sizeof config.modemResetString);
  failure = serial.sendText(trimField(resetString) + app.vars.crLf);
  if (failure != serialerror::none) return failWithDriverError(app, failure);
  if (!awaitOk(app)) return NO;

  serial.flushInput();
  failure = serial.sendText(initString);
  if (failure != serialerror::none) return failWithDriverError(app, failure);
  if (!awaitOk(app)) return NO;
  return YES;
}
