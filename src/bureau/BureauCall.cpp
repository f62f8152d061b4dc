// The one call every bureau makes, its differences read from its profile:
// the inquiry built, the dial, the sign-on, the report pulled, the hang-up.
#include "bureau/BureauCalls.h"
#include "bureau/BureauProfile.h"
#include "bureau/CallSteps.h"
#include "config/ConfigView.h"
#include "modem/ModemLink.h"
#include "call/CallContext.h"
#include "call/CallProgress.h"
#include "text/TextField.h"
#include "text/TextHelpers.h"
#include "call/Waits.h"
#include "system/Ascii.h"

namespace burolink {

namespace {

// Only the signOn line comes from the profile, and it goes out exactly as built there, with no CR
// LF added. The host name and UIC code get their CR LF here, so the configuration holds them bare.
std::string lineToSend(const BureauProfile& profile, const CallFacts& facts, SignOnLine line) {
  switch (line) {
    case SignOnLine::signOn: return profile.signOnLine(facts);
    case SignOnLine::hostName: return facts.config.hostName + ascii::crLf;
    case SignOnLine::uicCode: return facts.config.uicCode + ascii::crLf;
    case SignOnLine::crLf: break;
  }
  return ascii::crLf;
}

// The ready prompt, then the settle pause whether it came or not.
bool waitForReady(CallContext& call, const BureauProfile& profile, const SignOnStep& step,
                  ReportType reportType) {
  // The result is held until after the pause, so a late bureau still costs the settle time before
  // the caller hangs up.
  bool ready = waitForText(call, step.text, step.seconds, readyMessage(reportType));
  // The Trans Union profile turns the flag off, so its number search goes straight on to the
  // inquiry.
  if (reportType != ReportType::ssnSearch || profile.settlesAfterSsnSearch) {
    pauseFor(call, profile.readySettle);
  }
  return ready;
}

// False when the bureau did not answer a step in time (or the operator
// stopped): the caller hangs up.
bool signOn(CallContext& call, const BureauProfile& profile, const CallFacts& facts) {
  // The steps run strictly in table order, and the first wait that fails skips the rest.
  for (const SignOnStep& step : profile.signOn) {
    switch (step.action) {
      case SignOnAction::pause: pauseFor(call, step.seconds); break;
      case SignOnAction::pauseUntilKey: pauseUntilKey(call, step.seconds); break;
      // The flag stays set for the waits that follow, so a table must place this step ahead of the
      // wait that needs it.
      case SignOnAction::wakeUps: call.sendWakeUps = true; break;
      case SignOnAction::flushInput: call.serial.flushInput(); break;
      case SignOnAction::message: call.progress->message(step.text); break;
      case SignOnAction::send: sendToBureau(call, lineToSend(profile, facts, step.line)); break;
      case SignOnAction::waitFor:
        if (!waitForText(call, step.text, step.seconds, step.message)) return false;
        break;
      case SignOnAction::waitForReady:
        if (!waitForReady(call, profile, step, facts.reportType)) return false;
        break;
    }
  }
  return true;
}

void runBureauCall(CallContext& call, Bureau bureau, const ConfigView& config,
                   const CustomerRecord& customer, ReportType reportType) {
  const BureauProfile& profile = profileOf(bureau);
  const BureauSettings& settings = bureauSettings(config, bureau);
  CallFacts facts{config, customer, reportType, settings.password};
  // Without a sign-on code the call ends here, before any progress message, pause or dialling.
  if (facts.code.empty()) return;
  call.progress->callBegins(profile.callingMessage);
  // Built before the dial, so the same text is ready to send once the sign-on succeeds.
  std::string inquiry = profile.inquiryLine(facts);
  if (profile.pauseBeforeDial > 0) pauseFor(call, profile.pauseBeforeDial);
  if (call.options.debugMode) {
    // The copy kept on disk never holds the sign-on code.
    CallFacts masked{config, customer, reportType, std::string(facts.code.size(), '*')};
    // The line is built a second time with a code of equal length, so "1234" is saved as "****".
    // This matters for TRW, whose inquiry line carries the code; the real inquiry is left
    // untouched.
    saveInquiry(call, profile.inquiryLine(masked));
  }
  // A failed dial has already hung up inside connectToBureau, so this path just returns.
  if (!connectToBureau(call, config, settings, profile.dialLimit)) return;
  // From here the line is connected, so each way out must hang up.
  if (!signOn(call, profile, facts)) return hangUp(call);
  pullReport(call, config, profile, inquiry, reportType);
  hangUp(call);
}

}  // namespace

void runEquifaxCall(CallContext& call, const ConfigView& config, const CustomerRecord& customer,
                    ReportType reportType) {
  runBureauCall(call, Bureau::equifax, config, customer, reportType);
}

void runTransUnionCall(CallContext& call, const ConfigView& config, const CustomerRecord& customer,
                       ReportType reportType) {
  runBureauCall(call, Bureau::transUnion, config, customer, reportType);
}

void runTrwCall(CallContext& call, const ConfigView& config, const CustomerRecord& customer,
                ReportType reportType) {
  runBureauCall(call, Bureau::trw, config, customer, reportType);
}

}  // namespace burolink
