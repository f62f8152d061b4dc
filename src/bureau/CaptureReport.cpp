#include "bureau/CallSteps.h"
#include "bureau/CaptureFigures.h"
#include "config/ConfigView.h"
#include "modem/ModemLink.h"
#include "modem/ModemSteps.h"
#include "modem/TextMatcher.h"
#include "system/ByteScan.h"
#include "print/PostScript.h"
#include "print/PrinterFailure.h"
#include "call/CallContext.h"
#include "call/CallProgress.h"
#include "call/Waits.h"

namespace burolink {

namespace {

constexpr unsigned char formFeed = 12;
constexpr const char* overrunMessage = "LINE OVERRUN - REPORT INCOMPLETE";

// A block is what the driver's receive buffer holds at most: processed in
// well under a millisecond, so the keyboard, the carrier and the clock,
// looked at once a block, are still looked at within a few milliseconds.
constexpr int blockBytes = 2048;

struct Capture {
  TextMatcher marker;
  TextMatcher noCarrier;
  long lostAtStart = 0;
  bool overrun = false;  // the driver dropped received bytes during this capture
};

// How a capture ends. A pass acts on its first ending only.
// "NO CARRIER" from the modem is lostCarrier; carrierGone is the line found
// without its carrier.
enum class Ending { none, userAborted, lostCarrier, carrierGone, reportEnded, timeout };

// What the bytes taken so far said: "NO CARRIER" or the marker, whichever
// came first (a block is taken only up to the byte that completes either;
// should one byte complete both, "NO CARRIER" is the earlier check).
Ending lineEnding(const Capture& capture) {
  if (targetSeen(capture.noCarrier)) return Ending::lostCarrier;
  if (targetSeen(capture.marker)) return Ending::reportEnded;
  return Ending::none;
}

bool lineEnded(const Capture& capture) { return lineEnding(capture) != Ending::none; }

// The printer that failed, named under the progress window.
void showPrinterFailure(CallContext& call, int errorNumber) {
  call.progress->driverDetail(printerFailureText(call.printer, errorNumber));
}

void keepRun(CallContext& call, ReportOutputs& out, const unsigned char* run, std::size_t length,
             bool moreFollow) {
  OutputTrouble trouble = out.write(run, length, moreFollow);
  if (trouble == OutputTrouble::none) return;
  call.progress->message(troubleMessage(trouble));
  if (trouble == OutputTrouble::printerFailed) showPrinterFailure(call, out.printerError());
}

// Feeds a run of kept bytes to both matchers up to the byte that completes
// either; how many that took. The first to complete decides, so the other
// is fed no further than that byte.
std::size_t feedMatchers(Capture& capture, const unsigned char* run, std::size_t length) {
  const std::uint32_t stateBefore = capture.noCarrier.state;
  const bool seenBefore = capture.noCarrier.seen;
  std::size_t upTo = feedUntilSeen(capture.noCarrier, run, length);
  std::size_t marker = feedUntilSeen(capture.marker, run, upTo);
  if (marker < upTo) {
    capture.noCarrier.state = stateBefore;
    capture.noCarrier.seen = seenBefore;
    feedUntilSeen(capture.noCarrier, run, marker);
  }
  return marker;
}

// Form feeds and zero bytes are never kept; every other byte goes to the
// outputs and to the matchers that stand in for the tail text. A block is
// taken as a loop taking one byte a pass would take it: up to the byte that
// completes a matcher, the rest given back to the driver unread, so the
// checks of the pass see what they would have seen after that byte.
// Answers the bytes taken, 0 when none waited.
int keepBlock(CallContext& call, ReportOutputs& out, Capture& capture) {
  unsigned char block[blockBytes];
  const int taken = call.serial.readBlock(block, blockBytes);
  if (taken <= 0) return 0;
  const unsigned char* end = block + taken;
  // The runs between the bytes never kept go to the matchers whole.
  EitherByteScan toMatchers(end, formFeed, 0);
  const unsigned char* used = block;
  while (used < end) {
    const unsigned char* dropped = toMatchers.next(used);
    std::size_t length = static_cast<std::size_t>(dropped - used);
    std::size_t fed = feedMatchers(capture, used, length);
    used += fed;
    bool completed = targetSeen(capture.marker) || targetSeen(capture.noCarrier);
    if (fed < length || (length > 0 && completed)) break;
    if (dropped < end) ++used;
  }
  const int usedCount = static_cast<int>(used - block);
  if (usedCount < taken) call.serial.putBack(used, taken - usedCount);
  call.trace->bytes += usedCount;
  EitherByteScan toOutputs(used, formFeed, 0);
  const unsigned char* runStart = block;
  for (const unsigned char* at = toOutputs.next(runStart); at < used; at = toOutputs.next(runStart)) {
    keepRun(call, out, runStart, static_cast<std::size_t>(at - runStart), true);
    runStart = at + 1;
  }
  // A full block leaves more waiting, most likely: a line end at its end
  // waits for the next pass, which keeps it or finds the line quiet.
  keepRun(call, out, runStart, static_cast<std::size_t>(used - runStart),
          usedCount < taken || taken == blockBytes);
  return usedCount;
}

// A line that outran the receive buffer lost bytes: the user must know.
void noticeOverrun(CallContext& call, Capture& capture) {
  if (capture.overrun || call.serial.bytesLost() == capture.lostAtStart) return;
  capture.overrun = true;
  call.progress->message(overrunMessage);
}

// An end without the marker: the outputs closed, a printout marked, the
// call's outcome settled.
void endIncomplete(CallContext& call, ReportOutputs& out, const std::string& reason) {
  CallTrace& trace = *call.trace;
  if (!trace.settled) {
    trace.incomplete = true;
    out.markIncomplete(reason);
    settleOutcome(trace);
  }
  out.close();
}

// What arrived before the carrier went is the bureau's too: it is taken as
// any other block, up to the first text that ends the report, and nothing
// after that text is read.
int keepWhatIsWaiting(CallContext& call, ReportOutputs& out, Capture& capture) {
  SerialDriver& serial = call.serial;
  serial.setCarrierWatch(CarrierWatch::ignored);
  int kept = 0;
  while (serial.isOpen() && !lineEnded(capture)) {
    int taken = keepBlock(call, out, capture);
    if (taken <= 0) break;
    kept += taken;
  }
  return kept;
}

// The end of a capture that went well: outputs finished, the report printed
// when the printer speaks PostScript.
void finishCapture(CallContext& call, const ConfigView& config, ReportOutputs& out,
                   const std::string& endMessage, const Capture& capture) {
  CallTrace& trace = *call.trace;
  trace.reportEnded = true;
  // Bytes the line dropped leave a hole that the end marker does not mend.
  if (capture.overrun) out.markIncomplete("LINE OVERRUN");
  OutputTrouble trouble = out.finish();
  bool fileFailed = trouble == OutputTrouble::fileFailed || out.fileFailed();
  trace.incomplete = capture.overrun || (fileFailed && !out.printingDirectly());
  // A report that did not reach the disk whole must not look complete.
  if (fileFailed) {
    call.progress->message(troubleMessage(OutputTrouble::fileFailed));
  } else {
    call.progress->message(capture.overrun ? overrunMessage : endMessage);
  }
  settleOutcome(trace);
  if (out.printerFellBack()) {
    pauseFor(call, 2);
    call.progress->message(troubleMessage(OutputTrouble::printerFailed));
    showPrinterFailure(call, out.printerError());
  }
  if (config.postScriptPrinter && !fileFailed) {
    call.progress->message("PRINTING REPORT");
    // The job is made from the capture's own file, never from a name that
    // another call may have published over since.
    files::InputFile report;
    bool opened = out.openReport(report) == 0;
    int printError = opened ? printReportPostScript(call.printer, call.clock, report) : 0;
    bool printed = opened && printError == 0;
    if (!printed) {
      call.progress->message("PRINTING FAILED - REPORT IN CREDIT.RPT");
      if (opened) showPrinterFailure(call, printError);
    }
    trace.kept = printed ? postScriptKept : out.keptName();
  }
  pauseFor(call, 2);
}

// The first ending of a pass. ESC was read in this pass and is its first
// check. Every byte taken arrived before the carrier went, so what the line
// said comes before a carrier found gone, and a carrier gone lets what is
// still waiting speak first. The time limit is the last check.
Ending firstEnding(CallContext& call, ReportOutputs& out, Capture& capture, CaptureFigures& figures,
                   KeyTaken key, double start, int timeLimit) {
  if (key == KeyTaken::escape) return Ending::userAborted;
  if (lineEnded(capture)) return lineEnding(capture);
  if (call.serial.carrierLost() == 1) {
    int kept = keepWhatIsWaiting(call, out, capture);
    if (kept > 0) {
      noticeOverrun(call, capture);
      countReceived(call, figures, kept);
    }
    return targetSeen(capture.marker) ? Ending::reportEnded : Ending::carrierGone;
  }
  if (elapsedSince(call.clock, start) >= timeLimit) return Ending::timeout;
  return Ending::none;
}

}  // namespace

void captureReport(CallContext& call, const ConfigView& config, ReportOutputs& out,
                   const std::string& endMarker, int timeLimit, const std::string& endMessage,
                   double start) {
  // The tail text is only ever searched for these two, so matchers fed byte
  // by byte stand in for it at a fixed cost per byte.
  Capture capture;
  capture.marker = makeMatcher(endMarker);
  capture.noCarrier = makeMatcher("NO CARRIER");
  capture.lostAtStart = call.serial.bytesLost();
  CaptureFigures figures;
  figures.start = start;
  for (Ending ending = Ending::none; ending == Ending::none && !call.programEnded;) {
    int received = keepBlock(call, out, capture);
    bool active = received > 0;
    if (active) {
      noticeOverrun(call, capture);
      countReceived(call, figures, received);
    }
    KeyTaken key = takeKey(call);
    ending = firstEnding(call, out, capture, figures, key, start, timeLimit);
    switch (ending) {
      case Ending::userAborted:
        call.progress->message("USER ABORTED");
        // The ESC is taken now: a printer wait would no longer see it.
        call.printer.hurry();
        endIncomplete(call, out, "USER ABORTED");
        pauseFor(call, 2);
        hangUp(call);
        break;
      case Ending::carrierGone:
      case Ending::lostCarrier: {
        call.progress->message(lostCarrierMessage);
        // A connection that ended under the call says why.
        std::string why = ending == Ending::carrierGone ? call.serial.quietLineDetail() : "";
        if (!why.empty()) call.progress->driverDetail(why);
        endIncomplete(call, out, lostCarrierMessage);
        pauseFor(call, 2);
        break;
      }
      case Ending::reportEnded:
        showLastFigures(call, figures);
        finishCapture(call, config, out, endMessage, capture);
        break;
      case Ending::timeout:
        call.progress->message("TIMEOUT");
        endIncomplete(call, out, "TIMEOUT");
        pauseFor(call, 3);
        hangUp(call);
        break;
      case Ending::none:
        if (!active) out.lineQuiet();
        if (!active && key == KeyTaken::none) {
          catchUpFigures(call, figures);
          call.idle.waitUntil(soonerDue(start + timeLimit, figuresDue(figures)));
        }
        break;
    }
  }
}

}  // namespace burolink
