#pragma once
// What sets one bureau's call apart: its sign-on steps, its inquiry line,
// how its report ends and where the header goes. The one call skeleton
// (BureauCall.cpp) and the outputs read it; nothing else knows a bureau's
// ways.
#include <span>
#include <string>

#include "inquiry/Bureau.h"
#include "inquiry/ReportType.h"

namespace burolink {

struct BureauSettings;
struct ConfigView;
struct CustomerRecord;

// Where the two header lines go around the inquiry.
enum class HeaderPlacement {
  fileBeforePrinterAfter,  // each route its own: the file's before the inquiry, the printer's after
  oneRouteBefore,          // once, before the inquiry: the printer's when it prints, else the file's
  oneRouteAfter,           // the same, just after the inquiry
};

// What becomes of BEL bytes in the report.
enum class BelRule {
  kept,
  // Left out of "Credit.rpt" when the file is there only because the
  // operator captures (not for debug mode nor a PostScript printer).
  droppedFromCaptureFile,
};

enum class SignOnAction {
  pause,          // `seconds`
  pauseUntilKey,  // `seconds`, or until a key
  wakeUps,        // from here on the waits send wake-ups
  flushInput,     // drop what the bureau sent so far
  message,        // `text` on the progress line
  send,           // `line`
  waitFor,        // `text` within `seconds`, `message` when it came; the call ends without it
  waitForReady,   // the same, the message by report type; then the profile's settle pause
};

// The lines a sign-on sends.
enum class SignOnLine { crLf, signOn, hostName, uicCode };

struct SignOnStep {
  SignOnAction action;
  const char* text = "";
  int seconds = 0;
  const char* message = "";
  SignOnLine line = SignOnLine::crLf;
};

// What a call knows when it builds its lines.
struct CallFacts {
  const ConfigView& config;
  const CustomerRecord& customer;
  ReportType reportType;
  std::string code;  // the sign-on code, or asterisks for the copy kept in "Credit.inf"
};

struct BureauProfile {
  Bureau bureau;
  const char* callingMessage;
  double pauseBeforeDial;  // seconds, after the inquiry is built
  int dialLimit;           // seconds for the modem to connect
  std::span<const SignOnStep> signOn;
  double readySettle;             // seconds after the ready wait, whatever came of it
  bool settlesAfterSsnSearch;     // also after the social security number search's
  std::string (*signOnLine)(const CallFacts& facts);  // for SignOnLine::signOn
  std::string (*inquiryLine)(const CallFacts& facts);
  const char* endMarker;
  int captureLimit;  // seconds from the inquiry
  const char* ssnSearchEndMessage;  // the capture's end message after a search; "GOT REPORT" otherwise
  bool sendsEot;     // the session ends with EOT after the capture
  HeaderPlacement header;
  BelRule bel;
};

const BureauProfile& profileOf(Bureau bureau);
// The bureau's settings in the configuration.
const BureauSettings& bureauSettings(const ConfigView& config, Bureau bureau);

}  // namespace burolink
