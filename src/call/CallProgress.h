#pragma once
// What a call tells while it runs, and what it asks of the one who started
// it. The modem, bureau and request steps report here and never draw: the
// full screen shows it in the call's box, `burolink pull` as lines on
// standard error, and the journal listens in front of either.
#include <string>

namespace burolink {

// The progress row's width: a message, or a detail under it, holds at most
// this many characters.
constexpr int progressWidth = 44;

// A failure of the serial driver as one value: its number (serialerror) and
// the operator's words for it (empty when the driver has none).
struct LineFailure {
  int number = 0;
  std::string detail;
};

// What the operator did since the last look: nothing, something the call
// does not use, or asked to stop (ESC on the screen, a signal to pull).
enum class OperatorInput { none, other, stop };

class CallProgress {
 public:
  virtual ~CallProgress() = default;
  // A call begins: "CALLING EQUIFAX".
  virtual void callBegins(const std::string& title) = 0;
  // How the call stands, in the system's own words.
  virtual void message(const std::string& text) = 0;
  // What explains the last message: the far end's last line, a path.
  virtual void detail(const std::string& text) = 0;
  // A driver's own account in full, where a failure's detail goes: why a
  // connection ended, what a server said, which printer failed and why.
  virtual void driverDetail(const std::string& text) = 0;
  // An end that is not shown (ESC while the modem is set up), for the records.
  virtual void outcome(const std::string& text) = 0;
  // The driver refused: the message, the failure with its number and
  // detail; returns once the operator has seen it (the screen waits for a key).
  virtual void failure(const std::string& text, const LineFailure& failure) = 0;
  // The receive figures while a report comes in.
  virtual void figures(const std::string& text) = 0;
  // A wait for the far end's text begins; in debug mode what comes is echoed.
  virtual void echoBegins() = 0;
  virtual void echo(const std::string& text) = 0;
  // A try failed busy: the dial (busy, no dial tone, no answer), or every
  // line of a pool held. Whether to try again; the screen does until ESC.
  virtual bool mayRedial(int triesMade) = 0;
  // Takes what the operator did without waiting.
  virtual OperatorInput operatorInput() = 0;
  // Whether the operator has done something not yet taken: a pause that a
  // key may cut short ends, and leaves it for the next look.
  virtual bool inputWaiting() = 0;
  // The face the calls are made from, as the journal names it.
  virtual std::string faceName() const = 0;
};

}  // namespace burolink
