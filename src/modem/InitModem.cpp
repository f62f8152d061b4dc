#include <string>

#include "config/ConfigView.h"
#include "modem/ModemLink.h"
#include "modem/ModemSteps.h"
#include "modem/TextMatcher.h"
#include "call/CallContext.h"
#include "call/CallProgress.h"
#include "text/TextHelpers.h"
#include "call/Waits.h"
#include "system/Ascii.h"

namespace burolink {

namespace {

constexpr double answerSeconds = 6;

// The driver refused: say so with its number and detail, give up once the
// operator has seen it.
void failWithDriverError(CallContext& call, const LineFailure& failure) {
  std::string message = std::string(modemErrorMessage) + " ERROR # " + numberText(failure.number);
  call.progress->failure(message, failure);
  call.serial.closePort();
}

enum class Answer { ok, gaveUp, driverFailed };

// Waits for the modem's "OK"; only printable bytes count. On gaveUp the
// port is closed; on driverFailed the driver's failure is in lastError.
Answer awaitOk(CallContext& call) {
  SerialDriver& serial = call.serial;
  TextMatcher ok = makeMatcher("OK");
  double start = startTime(call.clock);
  while (!call.programEnded) {
    KeyTaken key = takeKey(call);
    if (key == KeyTaken::escape) {
      // The screen says nothing here; the journal still names the end.
      call.progress->outcome("USER ABORTED");
      serial.closePort();
      return Answer::gaveUp;
    }
    int byte = takeByte(call);
    if (byte >= 32 && byte <= 127) {
      feedByte(ok, static_cast<unsigned char>(byte));
      if (call.options.debugMode) call.progress->echo(std::string(1, static_cast<char>(byte)) + "|");
    }
    bool answered = targetSeen(ok);
    // a device that vanished while the modem was asked
    if (!answered && serial.lastError() != serialerror::none) return Answer::driverFailed;
    if (elapsedSince(call.clock, start) > answerSeconds) {
      call.progress->message(modemSilentMessage);
      std::string detail = serial.quietLineDetail();
      if (!detail.empty()) call.progress->driverDetail(detail);
      pauseFor(call, 3);
      serial.closePort();
      return Answer::gaveUp;
    }
    if (answered) return Answer::ok;
    if (key == KeyTaken::none && byte < 0) call.idle.waitUntil(start + answerSeconds);
  }
  serial.closePort();
  return Answer::gaveUp;
}

// A failure of the driver: a line of a pool that another holds is left
// quietly, anything else is shown as on a plain port. Once the modem has
// answered, a closed connection is a fault, whoever closed it.
LineSetUp driverFailed(CallContext& call, const LineFailure& failure, bool poolLine) {
  if (poolLine && heldByAnother(failure.number)) {
    call.serial.closePort();
    return LineSetUp::busy;
  }
  failWithDriverError(call, failure);
  return LineSetUp::failed;
}

// One command to the modem, the line end added here, and the wait for its "OK".
LineSetUp askModem(CallContext& call, const std::string& command, bool poolLine) {
  SerialDriver& serial = call.serial;
  int failure = serial.sendText(command + ascii::crLf);
  if (failure != serialerror::none) return driverFailed(call, lineFailure(serial, failure), poolLine);
  Answer answer = awaitOk(call);
  if (answer == Answer::driverFailed) return driverFailed(call, lineFailure(serial, serial.lastError()), poolLine);
  return answer == Answer::ok ? LineSetUp::ready : LineSetUp::failed;
}

LineSetUp setUpModem(CallContext& call, const ConfigView& config, const std::string& initString, long speed,
                     bool poolLine) {
  SerialDriver& serial = call.serial;
  call.progress->message("Initializing Modem!");
  int failure = serial.openPort(config.comPort, standardLineFormat(speed, config.irq));
  if (failure != serialerror::none) return driverFailed(call, lineFailure(serial, failure), poolLine);
  serial.setCarrierWatch(CarrierWatch::ignored);

  LineSetUp reset = askModem(call, config.resetString, poolLine);
  if (reset != LineSetUp::ready) return reset;
  serial.flushInput();
  return askModem(call, initString, false);
}

}  // namespace

bool initModem(CallContext& call, const ConfigView& config, const std::string& initString, long speed) {
  return setUpModem(call, config, initString, speed, false) == LineSetUp::ready;
}

LineSetUp initModemOnLine(CallContext& call, const ConfigView& config, const std::string& initString,
                           long speed) {
  return setUpModem(call, config, initString, speed, true);
}

}  // namespace burolink
