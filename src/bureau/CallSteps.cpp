#include "bureau/CallSteps.h"

#include "config/ConfigRecord.h"
#include "modem/ModemLink.h"
#include "ui/App.h"
#include "ui/Primitives.h"
#include "ui/ProgramState.h"
#include "ui/TextField.h"
#include "ui/TextHelpers.h"

namespace burolink {

std::string signOnCodeOf(const BureauBlock& block) {
  return trimField(storedText(block.password));
}

bool connectToBureau(App& app, const ConfigRecord& config, const BureauBlock& block,
                     int dialLimit) {
  std::string initString = trimField(storedText(block.modemInitString));
  if (initModem(app, config, initString, block.modemSpeed) != YES) return false;
  // The prefix and the number go to the modem as stored, trailing blanks too.
  std::string prefix = cutAtNul(storedText(config.dialString));
  std::string number = cutAtNul(storedText(block.phoneNumber));
  if (dialBureau(app, prefix, number, dialLimit, initString) != YES) {
    hangUp(app);
    return false;
  }
  return true;
}

void sendToBureau(App& app, const std::string& text) { app.io.serial.sendText(text); }

std::string readyMessage(ReportType reportType) {
  return reportType == ReportType::ssnSearch ? "SEARCHING SOCIAL SECURITY NUMBER" : "GETTING REPORT";
}

std::string gotMessage(ReportType reportType) {
  return reportType == ReportType::ssnSearch ? "GOT SS# SEARCH" : "GOT REPORT";
}

namespace {

// Where the report stands for the journal; a printer that gave up has
// handed it to the file.
std::string keptIn(const ReportOutputs& out) {
  return out.printingDirectly() ? "printer" : out.keptName();
}

}  // namespace

void pullReport(App& app, const ConfigRecord& config, Bureau bureau, const std::string& inquiry,
                const ReportEnd& end) {
  ReportOutputs out(app);
  out.open(config, bureau);
  CallTrace& trace = app.vars.callTrace;
  trace.reportStarted = true;
  trace.settled = false;
  trace.kept = keptIn(out);
  out.writeHeaderBeforeInquiry();
  sendToBureau(app, inquiry);
  double start = startTime(app);
  out.writeHeaderAfterInquiry();
  captureReport(app, config, out, end.marker, end.timeLimit, end.message, start);
  if (trace.kept != postScriptKept) trace.kept = keptIn(out);
  if (end.sendEot) sendToBureau(app, std::string(1, eotChar));
  out.close();
}

}  // namespace burolink
