#pragma once
// The face of `burolink pull`: each thing a call tells becomes one line on
// standard error with the time of day; a termination signal asks the call
// to stop as ESC does on the screen; nothing waits for an operator.
#include <functional>
#include <string>

#include "call/CallProgress.h"

namespace burolink {

class Clock;

class PullProgress : public CallProgress {
 public:
  using Lines = std::function<void(const std::string& line)>;  // each ends in "\n"
  using StopSignal = std::function<int()>;                     // 0 while none came

  // `dialTries`: how many tries of the dial end in busy, no dial tone or no
  // answer before the call gives up; 0 for no limit.
  PullProgress(Clock& clock, Lines lines, int dialTries, StopSignal stopSignal);

  void callBegins(const std::string& title) override { line(title); }
  void message(const std::string& text) override { line(text); }
  void detail(const std::string& text) override { line(text); }
  void driverDetail(const std::string& text) override { line(text); }
  void outcome(const std::string& text) override { line(text); }
  void failure(const std::string& text, const LineFailure& failure) override;
  // The screen's running figures would only crowd the lines.
  void figures(const std::string&) override {}
  void echoBegins() override {}
  void echo(const std::string&) override {}
  bool mayRedial(int triesMade) override;
  OperatorInput operatorInput() override;
  // No key ever cuts a pause short.
  bool inputWaiting() override { return false; }
  std::string faceName() const override { return "pull"; }

  // The signal that asked the calls to stop, 0 when none did.
  int stopSignal() const { return stopSignal_(); }
  // A line of the command's own, in the same form.
  void line(const std::string& text);

 private:
  Clock& clock_;
  Lines lines_;
  int dialTries_;
  StopSignal stopSignal_;
};

}  // namespace burolink
