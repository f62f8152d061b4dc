#include <string>

#include "modem/LastLine.h"
#include "modem/ModemLink.h"
#include "modem/ModemSteps.h"
#include "modem/TextMatcher.h"
#include "call/CallContext.h"
#include "call/CallProgress.h"
#include "call/Waits.h"
#include "system/Ascii.h"

namespace burolink {

namespace {
constexpr double firstWakeUpSeconds = 1;
constexpr double wakeUpSeconds = 3;
constexpr double timeoutSeconds = 1;
}  // namespace

bool waitForText(CallContext& call, const std::string& target, int timeLimit,
                const std::string& successMessage) {
  SerialDriver& serial = call.serial;
  bool result = false;
  double start = startTime(call.clock);
  call.progress->echoBegins();
  double lastWakeUp = start;
  if (call.sendWakeUps) {
    pauseUntilKey(call, firstWakeUpSeconds);
    serial.sendText(ascii::crLf);
    lastWakeUp = startTime(call.clock);
  }
  // Only the matcher's state is kept of the collected text.
  TextMatcher collected = makeMatcher(target);
  LastLine lastLine;
  bool finished = false;
  while (!finished) {
    if (call.programEnded) {
      serial.closePort();
      break;
    }
    bool active = false;
    int byte = takeByte(call);
    if (byte >= 0) {
      active = true;
      feedByte(collected, static_cast<unsigned char>(byte));
      feedLastLine(lastLine, static_cast<unsigned char>(byte));
      if (call.options.debugMode) call.progress->echo(std::string(1, static_cast<char>(byte)));
    }
    if (call.sendWakeUps && elapsedSince(call.clock, lastWakeUp) >= wakeUpSeconds) {
      lastWakeUp = startTime(call.clock);
      serial.sendText(ascii::crLf);
      active = true;
    }
    KeyTaken key = takeKey(call);
    if (key == KeyTaken::escape) {
      call.progress->message("USER ABORTED");
      hangUp(call);
      result = false;
      finished = true;
    }
    // ESC has hung the line up: a target completed in the same pass must
    // not send the call on over a line that is gone.
    if (!finished && targetSeen(collected)) {
      call.progress->message(successMessage);
      result = true;
      finished = true;
    }
    if (elapsedSince(call.clock, start) >= timeLimit) {
      call.progress->message("TIMEOUT");
      std::string seen = lastLineShown(lastLine);
      if (!seen.empty()) call.progress->detail(seen);
      // Nothing came, or nothing could be shown: what the driver knows.
      std::string why = seen.empty() ? serial.quietLineDetail() : std::string();
      if (!why.empty()) call.progress->driverDetail(why);
      pauseFor(call, timeoutSeconds);
      hangUp(call);
      result = false;
      finished = true;
    }
    if (!finished && !active && key == KeyTaken::none) {
      double due = start + timeLimit;
      if (call.sendWakeUps) due = soonerDue(due, lastWakeUp + wakeUpSeconds);
      call.idle.waitUntil(due);
    }
  }
  call.sendWakeUps = false;
  return result;
}

}  // namespace burolink
