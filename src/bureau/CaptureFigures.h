#pragma once
// The free row of the call's box while a report comes in: the bytes received,
// the seconds since the inquiry went out and the bytes a second. Drawn when
// bytes come, at most twice a second; a quiet line costs nothing.
#include <string>

namespace burolink {

class CallContext;

struct CaptureFigures {
  double start = 0;     // the capture's start, on the clock of the time limits
  long bytes = 0;       // received so far, form feeds and zero bytes too
  double shownAt = -1;  // when the row was last drawn; -1: not yet
  bool behind = false;  // bytes came that the row does not show yet
};

constexpr double figuresEverySeconds = 0.5;

// "12,345 BYTES  6 SEC  2,057/SEC"
std::string figuresText(long bytes, double seconds);
// Counts bytes just received and redraws the row when it is due.
void countReceived(CallContext& call, CaptureFigures& figures, long bytes);
// Redraws the row if bytes came since it was drawn and it is due.
void catchUpFigures(CallContext& call, CaptureFigures& figures);
// The report is whole: the row shows its last bytes at once.
void showLastFigures(CallContext& call, CaptureFigures& figures);
// When the row must be drawn again to show the last bytes, for the idle
// wait; Idle::nothingDue when it shows them all.
double figuresDue(const CaptureFigures& figures);

}  // namespace burolink
