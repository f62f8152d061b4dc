#include <string>

#include "modem/LastLine.h"
#include "modem/ModemLink.h"
#include "modem/ModemSteps.h"
#include "modem/TextMatcher.h"
#include "ui/App.h"
#include "ui/CallProgress.h"
#include "ui/Waits.h"

namespace burolink {

namespace {
constexpr double firstWakeUpSeconds = 1;
constexpr double wakeUpSeconds = 3;
constexpr double timeoutSeconds = 1;
}  // namespace

bool waitForText(App& app, const std::string& target, int timeLimit,
                const std::string& successMessage) {
  SerialDriver& serial = app.io.serial;
  bool result = false;
  double start = startTime(app);
  app.progress->echoBegins();
  double lastWakeUp = start;
  if (app.vars.sendWakeUps) {
    pauseUntilKey(app, firstWakeUpSeconds);
    serial.sendText(app.vars.crLf);
    lastWakeUp = startTime(app);
  }
  // Only the matcher's state is kept of the collected text.
  TextMatcher collected = makeMatcher(target);
  LastLine lastLine;
  bool finished = false;
  while (!finished) {
    if (app.vars.programEnded) {
      serial.closePort();
      break;
    }
    bool active = false;
    int byte = takeByte(app);
    if (byte >= 0) {
      active = true;
      feedByte(collected, static_cast<unsigned char>(byte));
      feedLastLine(lastLine, static_cast<unsigned char>(byte));
      if (app.vars.debugMode) app.progress->echo(std::string(1, static_cast<char>(byte)));
    }
    if (app.vars.sendWakeUps && elapsedSince(app, lastWakeUp) >= wakeUpSeconds) {
      lastWakeUp = startTime(app);
      serial.sendText(app.vars.crLf);
      active = true;
    }
    KeyTaken key = takeKey(app);
    if (key == KeyTaken::escape) {
      app.progress->message("USER ABORTED");
      hangUp(app);
      result = false;
      finished = true;
    }
    // ESC has hung the line up: a target completed in the same pass must
    // not send the call on over a line that is gone.
    if (!finished && targetSeen(collected)) {
      app.progress->message(successMessage);
      result = true;
      finished = true;
    }
    if (elapsedSince(app, start) >= timeLimit) {
      app.progress->message("TIMEOUT");
      std::string seen = lastLineShown(lastLine);
      if (!seen.empty()) app.progress->detail(seen);
      // Nothing came, or nothing could be shown: what the driver knows.
      std::string why = seen.empty() ? serial.quietLineDetail() : std::string();
      if (!why.empty()) app.progress->driverDetail(why);
      pauseFor(app, timeoutSeconds);
      hangUp(app);
      result = false;
      finished = true;
    }
    if (!finished && !active && key == KeyTaken::none) {
      double due = start + timeLimit;
      if (app.vars.sendWakeUps) due = soonerDue(due, lastWakeUp + wakeUpSeconds);
      idleUntil(app, due);
    }
  }
  app.vars.sendWakeUps = false;
  return result;
}

}  // namespace burolink
