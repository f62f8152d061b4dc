#pragma once
// A program on the test platform with a scripted serial line, and a record of
// the messages the progress line showed while the program waited.
#include <string>
#include <vector>

#include "support/ProgressLine.h"
#include "support/ScriptedSerial.h"
#include "support/TestPlatform.h"

namespace burolink {

class ModemRig {
 public:
  ScriptedSerial serial;
  TestPlatform t{&serial};
  std::vector<ProgressStep> progress;  // each new text of the progress line

  ModemRig() {
    serial.useClock(t.clock);
    t.idle.limitSeconds = 600;  // a loop that never ends fails the test
    t.idle.onTick.push_back([this](double time) { noteProgress(progress, t.screen(), time); });
  }

  App& app() { return t.app; }
  // The context the steps run on (see TestPlatform::call).
  CallContext& call() { return t.call(); }
  double now() const { return t.clock.totalElapsed(); }

  // When the progress line first showed the text (seen at an idle wait), or -1.
  double shownAt(const std::string& text, double from = 0) const {
    return burolink::shownAt(progress, text, from);
  }
  int timesShown(const std::string& text) const {
    int count = 0;
    for (const ProgressStep& step : progress) count += step.text == text;
    return count;
  }
  bool portClosedEverywhere() const {
    return !serial.isOpen() && serial.opens() == serial.closes();
  }
};

}  // namespace burolink
