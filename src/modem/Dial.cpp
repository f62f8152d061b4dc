#include <string>

#include "modem/ModemLink.h"
#include "modem/ModemSteps.h"
#include "modem/TextMatcher.h"
#include "call/CallContext.h"
#include "call/CallProgress.h"
#include "call/Waits.h"
#include "system/Ascii.h"

namespace burolink {

namespace {

constexpr double reasonSeconds = 3;

// What the modem has said during one try, as far as dialing cares.
struct DialAnswer {
  // Three matchers run side by side, as the answer comes byte by byte and its kind isn't known
  // beforehand.
  TextMatcher busy = makeMatcher("BUSY");
  TextMatcher noTone = makeMatcher("TONE");
  TextMatcher connected = makeMatcher("CONNECT");
};

void feedAnswer(DialAnswer& answer, unsigned char byte) {
  feedByte(answer.busy, byte);
  feedByte(answer.noTone, byte);
  feedByte(answer.connected, byte);
}

void forgetAnswer(DialAnswer& answer) {
  forgetText(answer.busy);
  forgetText(answer.noTone);
  forgetText(answer.connected);
}

// This try failed: hang up, show why for a while; the next try follows.
void endTry(CallContext& call, const std::string& reason, DialAnswer& answer) {
  call.progress->message(reason);
  call.serial.sendText(hangUpCommand());
  forgetAnswer(answer);
  pauseFor(call, reasonSeconds);
}

void abandonCall(CallContext& call, DialAnswer& answer) {
  SerialDriver& serial = call.serial;
  call.progress->message("USER ABORTED");
  serial.sendText(hangUpCommand());
  serial.setDtr(false);
  serial.setDtr(true);
  forgetAnswer(answer);
  serial.closePort();
  pauseFor(call, reasonSeconds);
}

}  // namespace

bool dialBureau(CallContext& call, const std::string& dialPrefix, const std::string& phoneNumber, int timeLimit,
               const std::string& initString) {
  SerialDriver& serial = call.serial;
  int tries = 0;
  double start = startTime(call.clock);
  bool redial = false;
  bool done = false;
  bool result = false;
  while (!done) {
    ++tries;
    if (redial) start = startTime(call.clock);
    call.progress->message("Dialing, Try #" + withLeadingBlank(tries));
    serial.sendText(initString + ascii::crLf);
    pauseFor(call, 1);
    serial.sendText(dialPrefix + phoneNumber + ascii::crLf);
    if (takeKey(call) == KeyTaken::escape) {
      call.progress->message("USER ABORTED");
      serial.sendText(hangUpCommand());
      hangUp(call);
      serial.closePort();
      pauseFor(call, reasonSeconds);
      return false;
    }
    redial = false;
    DialAnswer answer;
    while (!redial && !done) {
      if (call.programEnded) {
        serial.closePort();
        return false;
      }
      int byte = takeByte(call);
      if (byte >= 0) feedAnswer(answer, static_cast<unsigned char>(byte));
      if (targetSeen(answer.busy)) {
        endTry(call, "BUSY", answer);
        redial = true;
      }
      if (targetSeen(answer.noTone)) {
        endTry(call, "NO DIALTONE", answer);
        redial = true;
      }
      if (elapsedSince(call.clock, start) >= timeLimit) {
        endTry(call, "TIMEOUT", answer);
        redial = true;
        result = false;
      }
      KeyTaken key = takeKey(call);
      if (key == KeyTaken::escape) {
        abandonCall(call, answer);
        result = false;
        done = true;
      }
      if (targetSeen(answer.connected)) {
        call.progress->message("CONNECTED");
        serial.setCarrierWatch(CarrierWatch::watched);
        result = true;
        done = true;
      }
      if (redial && !done && !call.progress->mayRedial(tries)) done = true;
      if (!redial && !done && byte < 0 && key == KeyTaken::none) call.idle.waitUntil(start + timeLimit);
    }
  }
  return result;
}

}  // namespace burolink
