#include "bureau/CallSteps.h"

#include "bureau/BureauProfile.h"
#include "config/ConfigView.h"
#include "modem/ModemLink.h"
#include "modem/ModemSteps.h"
#include "call/CallContext.h"
#include "call/CallProgress.h"
#include "text/TextField.h"
#include "text/TextHelpers.h"
#include "call/Waits.h"

namespace burolink {

namespace {

constexpr double lineShownSeconds = 1;
constexpr double allBusySeconds = 5;
constexpr double abortedSeconds = 3;

// Every line held, for the `rounds`th time: shown, then a wait for ESC
// before the lines are tried again. False when the operator gave up, the
// face tries no more (or the program is ending).
bool waitForAFreeLine(CallContext& call, int rounds) {
  call.progress->message(allLinesBusyMessage);
  if (!call.progress->mayRedial(rounds)) return false;
  double start = startTime(call.clock);
  while (!call.programEnded) {
    KeyTaken key = takeKey(call);
    if (key == KeyTaken::escape) {
      call.progress->message("USER ABORTED");
      pauseFor(call, abortedSeconds);
      return false;
    }
    if (elapsedSince(call.clock, start) >= allBusySeconds) return true;
    if (key == KeyTaken::none) call.idle.waitUntil(start + allBusySeconds);
  }
  return false;
}

// The modem set up on the first line of the port's pool that is free,
// tried in order, again and again while all are held. The journal names
// the line taken, or the one that failed.
bool takeFreeLine(CallContext& call, const ConfigView& config, const std::string& initString, long speed) {
  SerialDriver& serial = call.serial;
  const int lines = serial.lineCount(config.comPort);
  for (int rounds = 1; !call.programEnded; ++rounds) {
    for (int line = 1; line <= lines; ++line) {
      serial.chooseLine(config.comPort, line);
      call.trace->device = serial.deviceOfLine(config.comPort, line);
      call.progress->message("LINE" + withLeadingBlank(line) + " OF" + withLeadingBlank(lines));
      pauseUntilKey(call, lineShownSeconds);
      LineSetUp setUp = initModemOnLine(call, config, initString, speed);
      if (setUp == LineSetUp::ready) return true;
      if (setUp == LineSetUp::failed) return false;
    }
    call.trace->device.clear();
    if (!waitForAFreeLine(call, rounds)) return false;
  }
  return false;
}

}  // namespace

bool connectToBureau(CallContext& call, const ConfigView& config, const BureauSettings& bureau,
                     int dialLimit) {
  const std::string& initString = bureau.initString;
  if (call.serial.lineCount(config.comPort) > 1) {
    if (!takeFreeLine(call, config, initString, bureau.modemSpeed)) return false;
  } else if (!initModem(call, config, initString, bureau.modemSpeed)) {
    return false;
  }
  // The prefix and the number go to the modem as stored, trailing blanks too.
  if (!dialBureau(call, config.dialPrefix, bureau.phoneNumber, dialLimit, initString)) {
    hangUp(call);
    return false;
  }
  return true;
}

void sendToBureau(CallContext& call, const std::string& text) { call.serial.sendText(text); }

std::string readyMessage(ReportType reportType) {
  return reportType == ReportType::ssnSearch ? "SEARCHING SOCIAL SECURITY NUMBER" : "GETTING REPORT";
}

namespace {

// Where the report stands for the journal; a printer that gave up has
// handed it to the file.
std::string keptIn(const ReportOutputs& out) {
  return out.printingDirectly() ? "printer" : out.keptName();
}

}  // namespace

void pullReport(CallContext& call, const ConfigView& config, const BureauProfile& profile,
                const std::string& inquiry, ReportType reportType) {
  ReportOutputs out(call);
  out.open(config, profile.bureau);
  CallTrace& trace = *call.trace;
  trace.reportStarted = true;
  trace.settled = false;
  trace.kept = keptIn(out);
  out.writeHeaderBeforeInquiry();
  sendToBureau(call, inquiry);
  double start = startTime(call.clock);
  out.writeHeaderAfterInquiry();
  std::string endMessage =
      reportType == ReportType::ssnSearch ? profile.ssnSearchEndMessage : "GOT REPORT";
  captureReport(call, config, out, profile.endMarker, profile.captureLimit, endMessage, start);
  if (trace.kept != postScriptKept) trace.kept = keptIn(out);
  if (profile.sendsEot) sendToBureau(call, std::string(1, eotChar));
  out.close();
}

}  // namespace burolink
