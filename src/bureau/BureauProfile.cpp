/*
 * Holds what differs between the bureaus as data: a table of sign-on steps for each, small
 * functions that build the lines to send, and one profile tying them together with limits and
 * markers. A call looks up its profile with profileOf, walks the signOn steps in order and calls
 * the line builders through the function pointers. The builders work from the CallFacts passed in
 * and keep no state, so a call may build its inquiry twice, once with a masked code.
 */
#include "bureau/BureauProfile.h"

#include "config/ConfigView.h"
#include "inquiry/Inquiry.h"
#include "system/Ascii.h"
#include "text/TextField.h"
#include "text/TextHelpers.h"

namespace burolink {

namespace {

using A = SignOnAction;

const std::string dc3(1, ascii::dc3);

// Blanks around the stored initials are trimmed, since both users join them directly to the text
// that follows.
std::string initialsOf(const CallFacts& facts) { return trimField(storedText(facts.customer.initials)); }

// Equifax ------------------------------------------------------------------

std::string equifaxTypeLetters(ReportType reportType) {
  // A standard report and a number search share the plain "F"; the search differs only in its
  // inquiry line.
  switch (reportType) {
    case ReportType::extended: return "DF";
    case ReportType::employment: return "EF";
    case ReportType::standard:
    case ReportType::ssnSearch: break;
  }
  return "F";
}

std::string equifaxSignOnLine(const CallFacts& facts) {
  // With code "1234", initials "AB" and an extended report this gives "1234,AB,DF." and then DC3,
  // with no CR LF.
  return facts.code + "," + initialsOf(facts) + "," + equifaxTypeLetters(facts.reportType) + "." + dc3;
}

std::string equifaxInquiryLine(const CallFacts& facts) {
  return facts.reportType == ReportType::ssnSearch ? buildEquifaxSsnSearch(facts.customer)
                                                   : buildEquifaxInquiry(facts.customer);
}

// Wake-ups are switched on before the wait for "-ON", so they cover that wait and the later one
// for "PROCEED".
constexpr SignOnStep equifaxSignOn[] = {
    {.action = A::pause, .seconds = 2},
    {.action = A::send, .line = SignOnLine::crLf},
    {.action = A::wakeUps},
    {.action = A::waitFor, .text = "-ON", .seconds = 35, .message = "SIGNING ON"},
    {.action = A::send, .line = SignOnLine::signOn},
    {.action = A::waitForReady, .text = "PROCEED", .seconds = 30},
};

// Trans Union --------------------------------------------------------------

std::string transUnionSignOnLine(const CallFacts& facts) { return "S " + facts.code + ",T,H" + dc3; }

std::string transUnionInquiryLine(const CallFacts& facts) {
  return facts.reportType == ReportType::ssnSearch ? buildTransUnionSsnSearch(facts.customer)
                                                   : buildTransUnionInquiry(facts.customer);
}

// The pause and flush after "GO-" must stay ahead of the sign-on: "GO" is also the start of "GO-",
// so leftover input could pass for the ready prompt.
constexpr SignOnStep transUnionSignOn[] = {
    {.action = A::send, .line = SignOnLine::crLf},
    {.action = A::waitFor, .text = "GO-", .seconds = 30, .message = "SIGNING ON"},
    {.action = A::pause, .seconds = 1},
    {.action = A::flushInput},
    {.action = A::send, .line = SignOnLine::signOn},
    {.action = A::waitForReady, .text = "GO", .seconds = 30},
};

// TRW ----------------------------------------------------------------------

std::string trwTypeLetter(ReportType reportType) {
  return reportType == ReportType::employment ? "H" : "S";
}

// The suffix is added after the inquiry and before DC3; a standard report or number search adds
// nothing.
std::string trwTypeSuffix(ReportType reportType) {
  if (reportType == ReportType::extended) return ",K-PH";
  if (reportType == ReportType::employment) return ",T-35";
  return "";
}

// The sign-on code travels in the inquiry line itself.
std::string trwInquiryLine(const CallFacts& facts) {
  std::string inquiry = facts.reportType == ReportType::ssnSearch ? buildTrwSsnSearch(facts.customer)
                                                                  : buildTrwInquiry(facts.customer);
  // No blank separates the initials from the type letter. With preamble "P", initials "AB", code
  // "1234" and an employment report the line is "P ABH 1234 ", the inquiry, ",T-35" and DC3.
  return facts.config.preamble + " " + initialsOf(facts) +
         trwTypeLetter(facts.reportType) + " " + facts.code + " " + inquiry +
         trwTypeSuffix(facts.reportType) + dc3;
}

// Fills the profile's function pointer for TRW, whose steps never send SignOnLine::signOn.
std::string noSignOnLine(const CallFacts&) { return {}; }

// The flush comes before the host name goes out, so the wait for "UIC:" sees only what arrives
// afterwards. The ready prompt here is a form feed, not a word.
constexpr SignOnStep trwSignOn[] = {
    {.action = A::pauseUntilKey, .seconds = 1},
    {.action = A::send, .line = SignOnLine::crLf},
    {.action = A::wakeUps},
    {.action = A::waitFor, .text = "Name:", .seconds = 10, .message = "SIGNING ON"},
    {.action = A::message, .text = "Sending host name"},
    {.action = A::flushInput},
    {.action = A::send, .line = SignOnLine::hostName},
    {.action = A::message, .text = "Hostname Sent "},
    {.action = A::waitFor, .text = "UIC:", .seconds = 10, .message = "SENDING UIC"},
    {.action = A::send, .line = SignOnLine::uicCode},
    {.action = A::waitForReady, .text = "\f", .seconds = 10},
};

// Entries are found by their bureau field, not by position, but the first one also serves as the
// fallback in profileOf. The signOn spans point at the static tables above, so they stay valid for
// the whole run.
const BureauProfile profiles[] = {
    {.bureau = Bureau::equifax,
     .callingMessage = "CALLING EQUIFAX",
     .pauseBeforeDial = 0,
     .dialLimit = 35,
     .signOn = equifaxSignOn,
     .readySettle = 1,
     .settlesAfterSsnSearch = true,
     .signOnLine = equifaxSignOnLine,
     .inquiryLine = equifaxInquiryLine,
     .endMarker = "END OF REPORT",
     .captureLimit = 360,
     .ssnSearchEndMessage = "GOT SS# SEARCH",
     .sendsEot = true,
     .header = HeaderPlacement::fileBeforePrinterAfter,
     .bel = BelRule::kept},
    {.bureau = Bureau::transUnion,
     .callingMessage = "CALLING TRANS UNION",
     .pauseBeforeDial = 1,
     .dialLimit = 45,
     .signOn = transUnionSignOn,
     .readySettle = 1,
     .settlesAfterSsnSearch = false,
     .signOnLine = transUnionSignOnLine,
     .inquiryLine = transUnionInquiryLine,
     .endMarker = "\a",  // the report ends on BEL
     .captureLimit = 600,
     .ssnSearchEndMessage = "GOT REPORT",
     .sendsEot = false,
     .header = HeaderPlacement::oneRouteBefore,
     .bel = BelRule::droppedFromCaptureFile},
    {.bureau = Bureau::trw,
     .callingMessage = "CALLING TRW",
     .pauseBeforeDial = 0,
     .dialLimit = 35,
     .signOn = trwSignOn,
     .readySettle = 1,
     .settlesAfterSsnSearch = true,
     .signOnLine = noSignOnLine,
     .inquiryLine = trwInquiryLine,
     .endMarker = "END -- ",
     .captureLimit = 360,
     .ssnSearchEndMessage = "GOT SS# SEARCH",
     .sendsEot = true,
     .header = HeaderPlacement::oneRouteAfter,
     .bel = BelRule::kept},
};

}  // namespace

// A bureau without an entry gets the Equifax profile, the same fallback bureauSettings makes, so
// profile and settings still agree.
const BureauProfile& profileOf(Bureau bureau) {
  for (const BureauProfile& profile : profiles) {
    if (profile.bureau == bureau) return profile;
  }
  return profiles[0];
}

// Returns a reference into config, so config must outlive its use.
const BureauSettings& bureauSettings(const ConfigView& config, Bureau bureau) {
  switch (bureau) {
    case Bureau::transUnion: return config.transUnion;
    case Bureau::trw: return config.trw;
    case Bureau::equifax: break;
  }
  return config.equifax;
}

}  // namespace burolink
