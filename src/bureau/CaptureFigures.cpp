/*
 * Keeps the running byte, second and rate figures of a capture and limits how often they are
 * redrawn. countReceived adds bytes and sets the behind mark, which a draw clears. Bytes that come
 * too soon after a draw stay marked until catchUpFigures runs at the time figuresDue gives, or
 * until showLastFigures draws them without waiting.
 */
#include "bureau/CaptureFigures.h"

#include <cmath>

#include "call/CallContext.h"
#include "call/CallProgress.h"
#include "call/Waits.h"

namespace burolink {

namespace {

std::string grouped(long value) {
  std::string digits = std::to_string(value < 0 ? 0 : value);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where a multiple of three digits is left: 12345 gets it at i = 2.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

void drawFigures(CallContext& call, CaptureFigures& figures, double now) {
  double seconds = elapsedSince(call.clock, figures.start);
  call.progress->figures(figuresText(figures.bytes, seconds < 0 ? 0 : seconds));
  figures.shownAt = now;
  figures.behind = false;
}

bool drawDue(CallContext& call, const CaptureFigures& figures) {
  return figures.shownAt < 0 || elapsedSince(call.clock, figures.shownAt) >= figuresEverySeconds;
}

}  // namespace

std::string figuresText(long bytes, double seconds) {
  long wholeSeconds = static_cast<long>(std::floor(seconds));
  // Divides by the unfloored seconds: 1000 bytes in 2.5 seconds show 2 SEC but 400/SEC. Zero
  // seconds give a rate of 0, not a division by zero.
  long perSecond = seconds > 0 ? static_cast<long>(std::lround(static_cast<double>(bytes) / seconds)) : 0;
  return grouped(bytes) + " BYTES  " + grouped(wholeSeconds) + " SEC  " + grouped(perSecond) + "/SEC";
}

void countReceived(CallContext& call, CaptureFigures& figures, long bytes) {
  if (bytes <= 0) return;
  figures.bytes += bytes;
  figures.behind = true;
  catchUpFigures(call, figures);
}

void catchUpFigures(CallContext& call, CaptureFigures& figures) {
  if (!figures.behind) return;
  double now = call.clock.secondsSinceMidnight();
  if (drawDue(call, figures)) drawFigures(call, figures, now);
}

void showLastFigures(CallContext& call, CaptureFigures& figures) {
  if (figures.behind) drawFigures(call, figures, call.clock.secondsSinceMidnight());
}

double figuresDue(const CaptureFigures& figures) {
  if (!figures.behind) return Idle::nothingDue;
  double due = figures.shownAt + figuresEverySeconds;
  // The clock restarts at midnight, so 86399.8 + 0.5 becomes 0.3.
  return due >= 86400 ? due - 86400 : due;
}

}  // namespace burolink
