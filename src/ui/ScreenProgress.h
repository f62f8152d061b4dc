#pragma once
// The full screen's side of a call: the call's box, its progress row and
// the row under it, the failure box that waits for a key, ESC from the
// keyboard.
#include <string>

#include "call/CallProgress.h"

namespace burolink {

struct App;

class ScreenProgress : public CallProgress {
 public:
  explicit ScreenProgress(App& app) : app_(app) {}

  void callBegins(const std::string& title) override;
  void message(const std::string& text) override;
  void detail(const std::string& text) override;
  void driverDetail(const std::string& text) override;
  void outcome(const std::string& text) override;
  void failure(const std::string& text, const LineFailure& failure) override;
  void figures(const std::string& text) override;
  void echoBegins() override;
  void echo(const std::string& text) override;
  bool mayRedial(int) override { return true; }
  OperatorInput operatorInput() override;
  bool inputWaiting() override;
  std::string faceName() const override { return "screen"; }

 private:
  App& app_;
};

}  // namespace burolink
