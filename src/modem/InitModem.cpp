#include <string>

#include "config/ConfigRecord.h"
#include "modem/ModemLink.h"
#include "modem/ModemSteps.h"
#include "modem/TextMatcher.h"
#include "ui/App.h"
#include "ui/Primitives.h"
#include "ui/TextHelpers.h"

namespace burolink {

namespace {

constexpr double answerSeconds = 6;

// The driver refused: say so with its number, wait for a key, give up.
int failWithDriverError(App& app, int failure) {
  std::string message = std::string("ERROR! MODEM NOT RESPONDING") + " ERROR # " + numberText(failure);
  showAnyKeyLine(app);
  showProgressFailure(app, 25, message);
  noteProgress(app.vars.callTrace, message, startTime(app));
  std::string detail = app.io.serial.failureDetail();
  if (!detail.empty()) showFailureDetail(app, detail);
  waitKey(app);
  app.io.serial.closePort();
  return NO;
}

enum class Answer { ok, gaveUp, driverFailed };

// Waits for the modem's "OK"; only printable bytes count. On gaveUp the
// port is closed; on driverFailed the driver's number is in lastError.
Answer awaitOk(App& app) {
  SerialDriver& serial = app.io.serial;
  TextMatcher ok = makeMatcher("OK");
  double start = startTime(app);
  while (!app.vars.programEnded) {
    KeyTaken key = takeKey(app);
    if (key == KeyTaken::escape) {
      // The screen says nothing here; the journal still names the end.
      noteProgress(app.vars.callTrace, "USER ABORTED", startTime(app));
      serial.closePort();
      return Answer::gaveUp;
    }
    int byte = takeByte(app);
    if (byte >= 32 && byte <= 127) {
      feedByte(ok, static_cast<unsigned char>(byte));
      if (app.vars.debugMode == YES) print(app, std::string(1, static_cast<char>(byte)) + "|");
    }
    bool answered = targetSeen(ok);
    // a device that vanished while the modem was asked
    if (!answered && serial.lastError() != serialerror::none) return Answer::driverFailed;
    if (elapsedSince(app, start) > answerSeconds) {
      showProgress(app, "TIMOUT! MODEM NOT RESPONDING");
      std::string detail = serial.quietLineDetail();
      if (!detail.empty()) showFailureDetail(app, detail);
      pauseFor(app, 3);
      serial.closePort();
      return Answer::gaveUp;
    }
    if (answered) return Answer::ok;
    if (key == KeyTaken::none && byte < 0) idleUntil(app, start + answerSeconds);
  }
  serial.closePort();
  return Answer::gaveUp;
}

// One command line to the modem and the wait for its "OK".
int askModem(App& app, const std::string& line) {
  SerialDriver& serial = app.io.serial;
  int failure = serial.sendText(line);
  if (failure != serialerror::none) return failWithDriverError(app, failure);
  Answer answer = awaitOk(app);
  if (answer == Answer::driverFailed) return failWithDriverError(app, serial.lastError());
  return answer == Answer::ok ? YES : NO;
}

}  // namespace

int initModem(App& app, const ConfigRecord& config, std::string& initString, long speed) {
  SerialDriver& serial = app.io.serial;
  showProgress(app, "Initializing Modem!");
  int failure = serial.openPort(config.comPort, standardLineFormat(speed, config.irq));
  if (failure != serialerror::none) return failWithDriverError(app, failure);
  serial.setCarrierWatch(CarrierWatch::ignored);
  initString += app.vars.crLf;

  std::string resetString(config.modemResetString, sizeof config.modemResetString);
  if (askModem(app, trimField(resetString) + app.vars.crLf) != YES) return NO;
  serial.flushInput();
  return askModem(app, initString);
}

}  // namespace burolink
