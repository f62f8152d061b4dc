/*
 * Runs one Equifax call from dialling to hanging up. The inquiry is built before the line is
 * opened, then each send waits for its prompt: "-ON" before the sign-on line, "PROCEED" before
 * pullReport sends the inquiry. A prompt that does not come ends the call with a hang-up.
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

// An SSN search signs on with the same "F" as a standard report; only the inquiry text tells them
// apart.
std::string equifaxTypeLetters(ReportType reportType) {
  switch (reportType) {
    case ReportType::extended: return "DF";
    case ReportType::employment: return "EF";
    case ReportType::standard:
    case ReportType::ssnSearch: break;
  }
  return "F";
}

std::string equifaxSignOnLine(App& app, const std::string& code, const CustomerRecord& customer,
                              ReportType reportType) {
  // Code 123, initials AB and an extended report give "123,AB,DF." and then dc3Char.
  return code + "," + trimField(storedText(customer.initials)) + "," +
         equifaxTypeLetters(reportType) + "." + app.vars.dc3Char;
}

}  // namespace

void runEquifaxCall(App& app, const ConfigRecord& config, const CustomerRecord& customer,
                    ReportType reportType) {
  std::string code = signOnCodeOf(config.equifax);
  if (code.empty()) return;
  app.progress->callBegins("CALLING EQUIFAX");
  std::string inquiry = reportType == ReportType::ssnSearch ? buildEquifaxSsnSearch(customer)
                                                            : buildEquifaxInquiry(customer);
  if (app.vars.debugMode) saveInquiry(app, inquiry);
  // No hangUp here: a failed connect has already hung up or closed the port.
  if (!connectToBureau(app, config, config.equifax, 35)) return;

  pauseFor(app, 2);
  sendToBureau(app, app.vars.crLf);
  app.vars.sendWakeUps = true;
  if (!waitForText(app, "-ON", 35, "SIGNING ON")) return hangUp(app);
  sendToBureau(app, equifaxSignOnLine(app, code, customer, reportType));
  bool ready = waitForText(app, "PROCEED", 30, readyMessage(reportType));
  // Pauses before the result is checked, so a failed wait also holds a second before the hang-up.
  pauseFor(app, 1);
  if (!ready) return hangUp(app);

  pullReport(app, config, Bureau::equifax, inquiry,
             ReportEnd{"END OF REPORT", 360, gotMessage(reportType), true});
  hangUp(app);
}

}  // namespace burolink
