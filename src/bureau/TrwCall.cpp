/*
 * Runs one TRW call: builds the inquiry line, connects, answers the prompts for host name and UIC,
 * then captures the report up to "END -- " and hangs up. The sign-on code is no part of that
 * prompt exchange; it travels inside the inquiry line. An empty code ends the call before it is
 * announced, and a prompt that fails to come skips the capture.
 */
#include "bureau/BureauCalls.h"
#include "bureau/CallSteps.h"
#include "config/ConfigRecord.h"
#include "inquiry/Inquiry.h"
#include "modem/ModemLink.h"
#include "ui/App.h"
#include "ui/CallProgress.h"
#include "ui/TextField.h"
#include "ui/TextHelpers.h"
#include "ui/Waits.h"

namespace burolink {

namespace {

std::string trwTypeLetter(ReportType reportType) {
  return reportType == ReportType::employment ? "H" : "S";
}

std::string trwTypeSuffix(ReportType reportType) {
  if (reportType == ReportType::extended) return ",K-PH";
  if (reportType == ReportType::employment) return ",T-35";
  return "";
}

// The inquiry line carries the sign-on code; the copy kept in "Credit.inf"
// gets asterisks in its place.
std::string trwInquiryLine(App& app, const ConfigRecord& config, const CustomerRecord& customer,
                           ReportType reportType, const std::string& code) {
  std::string inquiry =
      reportType == ReportType::ssnSearch ? buildTrwSsnSearch(customer) : buildTrwInquiry(customer);
  // With preamble "AB", initials "JD", code "123" and an employment report, this gives "AB JDH 123
  // ", the inquiry, ",T-35" and last dc3Char.
  return trimField(storedText(config.preamble)) + " " +
         trimField(storedText(customer.initials)) + trwTypeLetter(reportType) + " " + code +
         " " + inquiry + trwTypeSuffix(reportType) + app.vars.dc3Char;
}

bool signOnToTrw(App& app, const ConfigRecord& config, ReportType reportType) {
  pauseUntilKey(app, 1);
  sendToBureau(app, app.vars.crLf);
  // Must come before the wait for "Name:", because the flag asks the next wait for text to send
  // wake-ups.
  app.vars.sendWakeUps = true;
  if (!waitForText(app, "Name:", 10, "SIGNING ON")) return false;
  app.progress->message("Sending host name");
  app.io.serial.flushInput();
  sendToBureau(app, trimField(storedText(config.hostName)) + app.vars.crLf);
  app.progress->message("Hostname Sent ");
  if (!waitForText(app, "UIC:", 10, "SENDING UIC")) return false;
  sendToBureau(app, trimField(storedText(config.uicCode)) + app.vars.crLf);
  bool ready = waitForText(app, app.vars.formFeedChar, 10, readyMessage(reportType));
  pauseFor(app, 1);
  return ready;
}

}  // namespace

void runTrwCall(App& app, const ConfigRecord& config, const CustomerRecord& customer,
                ReportType reportType) {
  std::string code = signOnCodeOf(config.trw);
  if (code.empty()) return;
  app.progress->callBegins("CALLING TRW");
  std::string line = trwInquiryLine(app, config, customer, reportType, code);
  if (app.vars.debugMode) {
    // The line is built a second time with one asterisk for each character of the code: a code of
    // 7 characters shows as 7 asterisks, and the line keeps its length.
    saveInquiry(app, trwInquiryLine(app, config, customer, reportType,
                                    std::string(code.size(), '*')));
  }
  if (!connectToBureau(app, config, config.trw, 35)) return;
  if (!signOnToTrw(app, config, reportType)) return hangUp(app);

  pullReport(app, config, Bureau::trw, line, ReportEnd{"END -- ", 360, gotMessage(reportType), true});
  hangUp(app);
}

}  // namespace burolink
