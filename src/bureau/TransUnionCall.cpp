/*
 * Runs one Trans Union call, from looking up the sign-on code to hanging up. The inquiry is built
 * before the line is opened; connecting, signing on and capturing the report then follow in that
 * order, each only when the step before it succeeded.
 */
#include "bureau/BureauCalls.h"
#include "bureau/CallSteps.h"
#include "config/ConfigRecord.h"
#include "inquiry/Inquiry.h"
#include "modem/ModemLink.h"
#include "ui/App.h"
#include "ui/CallProgress.h"
#include "ui/Waits.h"

namespace burolink {

namespace {

bool signOnToTransUnion(App& app, const std::string& code, ReportType reportType) {
  sendToBureau(app, app.vars.crLf);
  if (!waitForText(app, "GO-", 30, "SIGNING ON")) return false;
  pauseFor(app, 1);
  // The second prompt, "GO", is also the start of the first, "GO-", so unread input is dropped
  // before the sign-on goes out.
  app.io.serial.flushInput();
  sendToBureau(app, "S " + code + "," + "T,H" + app.vars.dc3Char);
  bool ready = waitForText(app, "GO", 30, readyMessage(reportType));
  if (reportType != ReportType::ssnSearch) pauseFor(app, 1);
  return ready;
}

}  // namespace

void runTransUnionCall(App& app, const ConfigRecord& config, const CustomerRecord& customer,
                       ReportType reportType) {
  std::string code = signOnCodeOf(config.transUnion);
  if (code.empty()) return;
  app.progress->callBegins("CALLING TRANS UNION");
  std::string inquiry = reportType == ReportType::ssnSearch ? buildTransUnionSsnSearch(customer)
                                                            : buildTransUnionInquiry(customer);
  pauseFor(app, 1);
  if (app.vars.debugMode) saveInquiry(app, inquiry);
  // A failed connect returns without hangUp; once connected, both ways out go through it.
  if (!connectToBureau(app, config, config.transUnion, 45)) return;
  if (!signOnToTransUnion(app, code, reportType)) return hangUp(app);

  pullReport(app, config, Bureau::transUnion, inquiry,
             ReportEnd{std::string(1, belChar), 600, "GOT REPORT", false});
  hangUp(app);
}

}  // namespace burolink
