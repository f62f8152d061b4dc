#include <string>

#include "modem/ModemLink.h"
#include "modem/ModemSteps.h"
#include "modem/TextMatcher.h"
#include "ui/App.h"
#include "ui/CallProgress.h"
#include "ui/Waits.h"

namespace burolink {

namespace {

constexpr double reasonSeconds = 3;

// What the modem has said during one try, as far as dialing cares.
struct DialAnswer {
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
void endTry(App& app, const std::string& reason, DialAnswer& answer) {
  app.progress->message(reason);
  app.io.serial.sendText(hangUpCommand(app));
  forgetAnswer(answer);
  pauseFor(app, reasonSeconds);
}

void abandonCall(App& app, DialAnswer& answer) {
  SerialDriver& serial = app.io.serial;
  app.progress->message("USER ABORTED");
  serial.sendText(hangUpCommand(app));
  serial.setDtr(false);
  serial.setDtr(true);
  forgetAnswer(answer);
  serial.closePort();
  pauseFor(app, reasonSeconds);
}

}  // namespace

bool dialBureau(App& app, const std::string& dialPrefix, const std::string& phoneNumber, int timeLimit,
               const std::string& initString) {
  SerialDriver& serial = app.io.serial;
  int tries = 0;
  double start = startTime(app);
  bool redial = false;
  bool done = false;
  bool result = false;
  while (!done) {
    ++tries;
    if (redial) start = startTime(app);
    app.progress->message("Dialing, Try #" + withLeadingBlank(tries));
    serial.sendText(initString + app.vars.crLf);
    pauseFor(app, 1);
    serial.sendText(dialPrefix + phoneNumber + app.vars.crLf);
    if (takeKey(app) == KeyTaken::escape) {
      app.progress->message("USER ABORTED");
      serial.sendText(hangUpCommand(app));
      hangUp(app);
      serial.closePort();
      pauseFor(app, reasonSeconds);
      return false;
    }
    redial = false;
    DialAnswer answer;
    while (!redial && !done) {
      if (app.vars.programEnded) {
        serial.closePort();
        return false;
      }
      int byte = takeByte(app);
      if (byte >= 0) feedAnswer(answer, static_cast<unsigned char>(byte));
      if (targetSeen(answer.busy)) {
        endTry(app, "BUSY", answer);
        redial = true;
      }
      if (targetSeen(answer.noTone)) {
        endTry(app, "NO DIALTONE", answer);
        redial = true;
      }
      if (elapsedSince(app, start) >= timeLimit) {
        endTry(app, "TIMEOUT", answer);
        redial = true;
        result = false;
      }
      KeyTaken key = takeKey(app);
      if (key == KeyTaken::escape) {
        abandonCall(app, answer);
        result = false;
        done = true;
      }
      if (targetSeen(answer.connected)) {
        app.progress->message("CONNECTED");
        serial.setCarrierWatch(CarrierWatch::watched);
        result = true;
        done = true;
      }
      if (redial && !done && !app.progress->mayRedial(tries)) done = true;
      if (!redial && !done && byte < 0 && key == KeyTaken::none) idleUntil(app, start + timeLimit);
    }
  }
  return result;
}

}  // namespace burolink
