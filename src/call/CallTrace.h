#pragma once
// What the bureau call under way has shown and done, gathered as it goes so
// that its journal line says how it ended in the words of the screen.
#include <string>

namespace burolink {

constexpr const char* postScriptKept = "PostScript";

struct CallTrace {
  bool active = false;       // a call is under way; nothing is noted otherwise
  int dialTries = 0;
  bool connected = false;    // the modem said CONNECT
  std::string deciding;      // the last message that said how the call stands
  bool settled = false;      // the capture has ended: later messages only follow it
  long bytes = 0;            // report bytes received
  bool reportStarted = false;  // the inquiry went out and the capture began
  bool reportEnded = false;    // the end marker arrived
  std::string device;        // the line of a pool the call took; empty: the port's setting
  std::string kept;          // where the report went: "printer", "Credit.rpt", "PostScript"
  bool incomplete = false;
  // When the call last showed a message (seconds since midnight, the
  // clock's): a failure's box waits for a key, which is not the call's time.
  double lastShownAt = -1;
};

// Called with every progress message, and with an outcome the screen does
// not show (ESC while the modem is set up), at the clock's `now`. The
// messages that only follow an outcome (hanging up, printing) leave the
// deciding one in place.
void noteProgress(CallTrace& trace, const std::string& message, double now);

// The capture's one ending decides the call; what is shown after it
// (hanging up, printing) does not.
void settleOutcome(CallTrace& trace);

// The reason a printout is marked incomplete: the deciding message, or what
// ended the program when no message had said it.
std::string incompleteReason(const CallTrace& trace, bool programEnded);

}  // namespace burolink
