#include <string>

#include "config/ConfigRecord.h"
#include "modem/ModemLink.h"
#include "modem/ModemSteps.h"
#include "modem/TextMatcher.h"
#include "ui/App.h"
#include "ui/CallProgress.h"
#include "ui/TextHelpers.h"
#include "ui/Waits.h"

namespace burolink {

namespace {

constexpr double answerSeconds = 6;

// The driver refused: say so with its number and detail, give up once the
// operator has seen it.
void failWithDriverError(App& app, int failure) {
  std::string message = std::string(modemErrorMessage) + " ERROR # " + numberText(failure);
  app.progress->failure(message, LineFailure{failure, app.io.serial.failureDetail()});
  app.io.serial.closePort();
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
      app.progress->outcome("USER ABORTED");
      serial.closePort();
      return Answer::gaveUp;
    }
    int byte = takeByte(app);
    if (byte >= 32 && byte <= 127) {
      feedByte(ok, static_cast<unsigned char>(byte));
      if (app.vars.debugMode) app.progress->echo(std::string(1, static_cast<char>(byte)) + "|");
    }
    bool answered = targetSeen(ok);
    // a device that vanished while the modem was asked
    if (!answered && serial.lastError() != serialerror::none) return Answer::driverFailed;
    if (elapsedSince(app, start) > answerSeconds) {
      app.progress->message(modemSilentMessage);
      std::string detail = serial.quietLineDetail();
      if (!detail.empty()) app.progress->driverDetail(detail);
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

// A failure of the driver: a line of a pool that another holds is left
// quietly, anything else is shown as on a plain port. Once the modem has
// answered, a closed connection is a fault, whoever closed it.
LineSetUp driverFailed(App& app, int failure, bool poolLine) {
  if (poolLine && heldByAnother(failure)) {
    app.io.serial.closePort();
    return LineSetUp::busy;
  }
  failWithDriverError(app, failure);
  return LineSetUp::failed;
}

// One command line to the modem and the wait for its "OK".
LineSetUp askModem(App& app, const std::string& line, bool poolLine) {
  SerialDriver& serial = app.io.serial;
  int failure = serial.sendText(line);
  if (failure != serialerror::none) return driverFailed(app, failure, poolLine);
  Answer answer = awaitOk(app);
  if (answer == Answer::driverFailed) return driverFailed(app, serial.lastError(), poolLine);
  return answer == Answer::ok ? LineSetUp::ready : LineSetUp::failed;
}

LineSetUp setUpModem(App& app, const ConfigRecord& config, const std::string& initString, long speed,
                     bool poolLine) {
  SerialDriver& serial = app.io.serial;
  app.progress->message("Initializing Modem!");
  int failure = serial.openPort(config.comPort, standardLineFormat(speed, config.irq));
  if (failure != serialerror::none) return driverFailed(app, failure, poolLine);
  serial.setCarrierWatch(CarrierWatch::ignored);

  std::string resetString(config.modemResetString, sizeof config.modemResetString);
  LineSetUp reset = askModem(app, trimField(resetString) + app.vars.crLf, poolLine);
  if (reset != LineSetUp::ready) return reset;
  serial.flushInput();
  return askModem(app, initString + app.vars.crLf, false);
}

}  // namespace

bool initModem(App& app, const ConfigRecord& config, const std::string& initString, long speed) {
  return setUpModem(app, config, initString, speed, false) == LineSetUp::ready;
}

LineSetUp initModemOnLine(App& app, const ConfigRecord& config, const std::string& initString,
                           long speed) {
  return setUpModem(app, config, initString, speed, true);
}

}  // namespace burolink
