#include "bureau/CallSteps.h"

#include "bureau/BureauProfile.h"
#include "config/ConfigRecord.h"
#include "modem/ModemLink.h"
#include "modem/ModemSteps.h"
#include "ui/App.h"
#include "ui/CallProgress.h"
#include "ui/ProgramState.h"
#include "ui/TextField.h"
#include "ui/TextHelpers.h"
#include "ui/Waits.h"

namespace burolink {

std::string signOnCodeOf(const BureauBlock& block) {
  return trimField(storedText(block.password));
}

namespace {

constexpr double lineShownSeconds = 1;
constexpr double allBusySeconds = 5;
constexpr double abortedSeconds = 3;

// Every line held, for the `rounds`th time: shown, then a wait for ESC
// before the lines are tried again. False when the operator gave up, the
// face tries no more (or the program is ending).
bool waitForAFreeLine(App& app, int rounds) {
  app.progress->message(allLinesBusyMessage);
  if (!app.progress->mayRedial(rounds)) return false;
  double start = startTime(app);
  while (!app.vars.programEnded) {
    KeyTaken key = takeKey(app);
    if (key == KeyTaken::escape) {
      app.progress->message("USER ABORTED");
      pauseFor(app, abortedSeconds);
      return false;
    }
    if (elapsedSince(app, start) >= allBusySeconds) return true;
    if (key == KeyTaken::none) idleUntil(app, start + allBusySeconds);
  }
  return false;
}

// The modem set up on the first line of the port's pool that is free,
// tried in order, again and again while all are held. The journal names
// the line taken, or the one that failed.
bool takeFreeLine(App& app, const ConfigRecord& config, const std::string& initString, long speed) {
  SerialDriver& serial = app.io.serial;
  const int lines = serial.lineCount(config.comPort);
  for (int rounds = 1; !app.vars.programEnded; ++rounds) {
    for (int line = 1; line <= lines; ++line) {
      serial.chooseLine(config.comPort, line);
      app.vars.callTrace.device = serial.deviceOfLine(config.comPort, line);
      app.progress->message("LINE" + withLeadingBlank(line) + " OF" + withLeadingBlank(lines));
      pauseUntilKey(app, lineShownSeconds);
      LineSetUp setUp = initModemOnLine(app, config, initString, speed);
      if (setUp == LineSetUp::ready) return true;
      if (setUp == LineSetUp::failed) return false;
    }
    app.vars.callTrace.device.clear();
    if (!waitForAFreeLine(app, rounds)) return false;
  }
  return false;
}

}  // namespace

bool connectToBureau(App& app, const ConfigRecord& config, const BureauBlock& block,
                     int dialLimit) {
  std::string initString = trimField(storedText(block.modemInitString));
  if (app.io.serial.lineCount(config.comPort) > 1) {
    if (!takeFreeLine(app, config, initString, block.modemSpeed)) return false;
  } else if (!initModem(app, config, initString, block.modemSpeed)) {
    return false;
  }
  // The prefix and the number go to the modem as stored, trailing blanks too.
  std::string prefix = cutAtNul(storedText(config.dialString));
  std::string number = cutAtNul(storedText(block.phoneNumber));
  if (!dialBureau(app, prefix, number, dialLimit, initString)) {
    hangUp(app);
    return false;
  }
  return true;
}

void sendToBureau(App& app, const std::string& text) { app.io.serial.sendText(text); }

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

void pullReport(App& app, const ConfigRecord& config, const BureauProfile& profile,
                const std::string& inquiry, ReportType reportType) {
  ReportOutputs out(app);
  out.open(config, profile.bureau);
  CallTrace& trace = app.vars.callTrace;
  trace.reportStarted = true;
  trace.settled = false;
  trace.kept = keptIn(out);
  out.writeHeaderBeforeInquiry();
  sendToBureau(app, inquiry);
  double start = startTime(app);
  out.writeHeaderAfterInquiry();
  std::string endMessage =
      reportType == ReportType::ssnSearch ? profile.ssnSearchEndMessage : "GOT REPORT";
  captureReport(app, config, out, profile.endMarker, profile.captureLimit, endMessage, start);
  if (trace.kept != postScriptKept) trace.kept = keptIn(out);
  if (profile.sendsEot) sendToBureau(app, std::string(1, eotChar));
  out.close();
}

}  // namespace burolink
