#include "bureau/CaptureFigures.h"

#include <cmath>

#include "ui/App.h"
#include "ui/CallProgress.h"
#include "ui/Waits.h"

namespace burolink {

namespace {

std::string grouped(long value) {
  std::string digits = std::to_string(value < 0 ? 0 : value);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

void drawFigures(App& app, CaptureFigures& figures, double now) {
  double seconds = elapsedSince(app, figures.start);
  app.progress->figures(figuresText(figures.bytes, seconds < 0 ? 0 : seconds));
  figures.shownAt = now;
  figures.behind = false;
}

bool drawDue(App& app, const CaptureFigures& figures) {
  return figures.shownAt < 0 || elapsedSince(app, figures.shownAt) >= figuresEverySeconds;
}

}  // namespace

std::string figuresText(long bytes, double seconds) {
  long wholeSeconds = static_cast<long>(std::floor(seconds));
  long perSecond = seconds > 0 ? static_cast<long>(std::lround(static_cast<double>(bytes) / seconds)) : 0;
  return grouped(bytes) + " BYTES  " + grouped(wholeSeconds) + " SEC  " + grouped(perSecond) + "/SEC";
}

void countReceived(App& app, CaptureFigures& figures, long bytes) {
  if (bytes <= 0) return;
  figures.bytes += bytes;
  figures.behind = true;
  catchUpFigures(app, figures);
}

void catchUpFigures(App& app, CaptureFigures& figures) {
  if (!figures.behind) return;
  double now = app.io.clock.secondsSinceMidnight();
  if (drawDue(app, figures)) drawFigures(app, figures, now);
}

void showLastFigures(App& app, CaptureFigures& figures) {
  if (figures.behind) drawFigures(app, figures, app.io.clock.secondsSinceMidnight());
}

double figuresDue(const CaptureFigures& figures) {
  if (!figures.behind) return Idle::nothingDue;
  double due = figures.shownAt + figuresEverySeconds;
  return due >= 86400 ? due - 86400 : due;
}

}  // namespace burolink
