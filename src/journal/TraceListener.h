#pragma once
// The journal's ear on a call: every message, outcome and failure the call
// reports is noted in its trace at the clock's time, then handed on to the
// face (the screen or the command line) unchanged.
#include <string>

#include "call/CallTrace.h"
#include "call/CallProgress.h"

namespace burolink {

class Clock;

class TraceListener : public CallProgress {
 public:
  TraceListener(Clock& clock, CallTrace& trace, CallProgress& face)
      : clock_(clock), trace_(trace), face_(face) {}

  void callBegins(const std::string& title) override { face_.callBegins(title); }
  void message(const std::string& text) override;
  void detail(const std::string& text) override { face_.detail(text); }
  void driverDetail(const std::string& text) override { face_.driverDetail(text); }
  void outcome(const std::string& text) override;
  void failure(const std::string& text, const LineFailure& failure) override;
  void figures(const std::string& text) override { face_.figures(text); }
  void echoBegins() override { face_.echoBegins(); }
  void echo(const std::string& text) override { face_.echo(text); }
  bool mayRedial(int triesMade) override { return face_.mayRedial(triesMade); }
  OperatorInput operatorInput() override { return face_.operatorInput(); }
  bool inputWaiting() override { return face_.inputWaiting(); }
  std::string faceName() const override { return face_.faceName(); }

 private:
  void note(const std::string& text);
  Clock& clock_;
  CallTrace& trace_;
  CallProgress& face_;
};

}  // namespace burolink
