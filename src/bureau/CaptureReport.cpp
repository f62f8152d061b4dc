#include "bureau/CallSteps.h"
#include "config/ConfigRecord.h"
#include "modem/ModemLink.h"
#include "modem/ModemSteps.h"
#include "modem/TextMatcher.h"
#include "print/PostScript.h"
#include "shell/App.h"
#include "ui/Primitives.h"

namespace {

constexpr int formFeed = 12;

// The end of a capture that went well: outputs finished, the report printed
// when the printer speaks PostScript.
void finishCapture(App& app, const ConfigRecord& config, ReportOutputs& out,
                   const std::string& endMessage) {
  OutputTrouble trouble = finishReportOutputs(app, out);
  bool fileFailed = trouble == OutputTrouble::fileFailed || out.fileError != 0;
  // A report that did not reach the disk whole must not look complete.
  showProgress(app, fileFailed ? troubleMessage(OutputTrouble::fileFailed) : endMessage);
  if (out.printerFellBack) {
    pause(app, 2);
    showProgress(app, troubleMessage(OutputTrouble::printerFailed));
  }
  if (config.postScriptPrinter == YES && !fileFailed) {
    showProgress(app, "PRINTING REPORT");
    if (printReportPostScript(app) != 0) showProgress(app, "PRINTING FAILED - REPORT IN CREDIT.RPT");
  }
  pause(app, 2);
}

void showTrouble(App& app, OutputTrouble trouble) {
  if (trouble != OutputTrouble::none) showProgress(app, troubleMessage(trouble));
}

}  // namespace

void captureReport(App& app, const ConfigRecord& config, ReportOutputs& out,
                   const std::string& endMarker, int timeLimit, const std::string& endMessage,
                   double start) {
  // The tail text is only ever searched for these two, so matchers fed byte
  // by byte stand in for it at a fixed cost per byte.
  TextMatcher marker = makeMatcher(endMarker);
  TextMatcher noCarrier = makeMatcher("NO CARRIER");
  for (bool ended = false; !ended && !app.vars.programEnded;) {
    bool active = false;
    int byte = takeByte(app);
    if (byte >= 0) {
      active = true;
      if (byte != formFeed && byte != 0) {
        auto kept = static_cast<unsigned char>(byte);
        feedByte(marker, kept);
        feedByte(noCarrier, kept);
        showTrouble(app, writeKeptByte(app, out, kept));
      }
    }
    KeyTaken key = takeKey(app);
    if (key == KeyTaken::escape) {
      showProgress(app, "USER ABORTED");
      closeReportOutputs(app, out);
      pause(app, 2);
      hangUp(app);
      ended = true;
    }
    if (app.io.serial.carrierLost() == 1) {
      showProgress(app, "LOST CARRIER");
      closeReportOutputs(app, out);
      pause(app, 2);
      ended = true;
    }
    if (targetSeen(noCarrier)) {
      showProgress(app, "LOST CARRIER");
      closeReportOutputs(app, out);
      pause(app, 2);
      ended = true;
    }
    if (targetSeen(marker)) {
      finishCapture(app, config, out, endMessage);
      ended = true;
    }
    if (elapsedSince(app, start) >= timeLimit) {
      showProgress(app, "TIMEOUT");
      closeReportOutputs(app, out);
      pause(app, 3);
      hangUp(app);
      ended = true;
    }
    if (!ended && !active && key == KeyTaken::none) idle(app);
  }
}
