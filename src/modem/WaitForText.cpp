#include <string>

#include "modem/LastLine.h"
#include "modem/ModemLink.h"
#include "modem/ModemSteps.h"
#include "modem/TextMatcher.h"
#include "ui/App.h"
#include "ui/Primitives.h"

namespace burolink {

namespace {
constexpr double firstWakeUpSeconds = 1;
constexpr double wakeUpSeconds = 3;
constexpr double timeoutSeconds = 1;
}  // namespace

int waitForText(App& app, const std::string& target, int timeLimit,
                const std::string& successMessage) {
  SerialDriver& serial = app.io.serial;
  int result = NO;
  double start = startTime(app);
  moveCursor(app, 13, 11);
  setColour(app, 4, 7);
  double lastWakeUp = start;
  if (app.vars.sendWakeUps == YES) {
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
      if (app.vars.debugMode == YES) print(app, std::string(1, static_cast<char>(byte)));
    }
    if (app.vars.sendWakeUps == YES && elapsedSince(app, lastWakeUp) >= wakeUpSeconds) {
      lastWakeUp = startTime(app);
      serial.sendText(app.vars.crLf);
      active = true;
    }
    KeyTaken key = takeKey(app);
    if (key == KeyTaken::escape) {
      showProgress(app, "USER ABORTED");
      hangUp(app);
      result = NO;
      finished = true;
    }
    // ESC has hung the line up: a target completed in the same pass must
    // not send the call on over a line that is gone.
    if (!finished && targetSeen(collected)) {
      showProgress(app, successMessage);
      result = YES;
      finished = true;
    }
    if (elapsedSince(app, start) >= timeLimit) {
      showProgress(app, "TIMEOUT");
      std::string seen = lastLineShown(lastLine);
      if (!seen.empty()) showProgressDetail(app, seen);
      // Nothing came, or nothing could be shown: what the driver knows.
      std::string why = seen.empty() ? serial.quietLineDetail() : std::string();
      if (!why.empty()) showFailureDetail(app, why);
      pauseFor(app, timeoutSeconds);
      hangUp(app);
      result = NO;
      finished = true;
    }
    if (!finished && !active && key == KeyTaken::none) {
      double due = start + timeLimit;
      if (app.vars.sendWakeUps == YES) due = soonerDue(due, lastWakeUp + wakeUpSeconds);
      idleUntil(app, due);
    }
  }
  app.vars.sendWakeUps = NO;
  return result;
}

}  // namespace burolink
