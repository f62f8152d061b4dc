// The one call every bureau makes, its differences read from its profile:
// the inquiry built, the dial, the sign-on, the report pulled, the hang-up.
#include "bureau/BureauCalls.h"
#include "bureau/BureauProfile.h"
#include "bureau/CallSteps.h"
#include "config/ConfigRecord.h"
#include "modem/ModemLink.h"
#include "ui/App.h"
#include "ui/CallProgress.h"
#include "ui/TextField.h"
#include "ui/TextHelpers.h"
#include "ui/Waits.h"

namespace burolink {

namespace {

std::string lineToSend(App& app, const BureauProfile& profile, const CallFacts& facts,
                       SignOnLine line) {
  switch (line) {
    case SignOnLine::signOn: return profile.signOnLine(facts);
    case SignOnLine::hostName: return trimField(storedText(facts.config.hostName)) + app.vars.crLf;
    case SignOnLine::uicCode: return trimField(storedText(facts.config.uicCode)) + app.vars.crLf;
    case SignOnLine::crLf: break;
  }
  return app.vars.crLf;
}

// The ready prompt, then the settle pause whether it came or not.
bool waitForReady(App& app, const BureauProfile& profile, const SignOnStep& step,
                  ReportType reportType) {
  bool ready = waitForText(app, step.text, step.seconds, readyMessage(reportType));
  if (reportType != ReportType::ssnSearch || profile.settlesAfterSsnSearch) {
    pauseFor(app, profile.readySettle);
  }
  return ready;
}

// False when the bureau did not answer a step in time (or the operator
// stopped): the caller hangs up.
bool signOn(App& app, const BureauProfile& profile, const CallFacts& facts) {
  for (const SignOnStep& step : profile.signOn) {
    switch (step.action) {
      case SignOnAction::pause: pauseFor(app, step.seconds); break;
      case SignOnAction::pauseUntilKey: pauseUntilKey(app, step.seconds); break;
      case SignOnAction::wakeUps: app.vars.sendWakeUps = true; break;
      case SignOnAction::flushInput: app.io.serial.flushInput(); break;
      case SignOnAction::message: app.progress->message(step.text); break;
      case SignOnAction::send: sendToBureau(app, lineToSend(app, profile, facts, step.line)); break;
      case SignOnAction::waitFor:
        if (!waitForText(app, step.text, step.seconds, step.message)) return false;
        break;
      case SignOnAction::waitForReady:
        if (!waitForReady(app, profile, step, facts.reportType)) return false;
        break;
    }
  }
  return true;
}

void runBureauCall(App& app, Bureau bureau, const ConfigRecord& config,
                   const CustomerRecord& customer, ReportType reportType) {
  const BureauProfile& profile = profileOf(bureau);
  const BureauBlock& block = blockOf(config, bureau);
  CallFacts facts{config, customer, reportType, signOnCodeOf(block)};
  if (facts.code.empty()) return;
  app.progress->callBegins(profile.callingMessage);
  std::string inquiry = profile.inquiryLine(facts);
  if (profile.pauseBeforeDial > 0) pauseFor(app, profile.pauseBeforeDial);
  if (app.vars.debugMode) {
    // The copy kept on disk never holds the sign-on code.
    CallFacts masked{config, customer, reportType, std::string(facts.code.size(), '*')};
    saveInquiry(app, profile.inquiryLine(masked));
  }
  if (!connectToBureau(app, config, block, profile.dialLimit)) return;
  if (!signOn(app, profile, facts)) return hangUp(app);
  pullReport(app, config, profile, inquiry, reportType);
  hangUp(app);
}

}  // namespace

void runEquifaxCall(App& app, const ConfigRecord& config, const CustomerRecord& customer,
                    ReportType reportType) {
  runBureauCall(app, Bureau::equifax, config, customer, reportType);
}

void runTransUnionCall(App& app, const ConfigRecord& config, const CustomerRecord& customer,
                       ReportType reportType) {
  runBureauCall(app, Bureau::transUnion, config, customer, reportType);
}

void runTrwCall(App& app, const ConfigRecord& config, const CustomerRecord& customer,
                ReportType reportType) {
  runBureauCall(app, Bureau::trw, config, customer, reportType);
}

}  // namespace burolink
