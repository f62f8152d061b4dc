#pragma once
// A program on the test platform with a scripted serial line, and a record of
// the messages the progress line showed while the program waited.
#include <string>
#include <vector>

#include "support/ScriptedSerial.h"
#include "support/TestPlatform.h"

namespace burolink {

struct ProgressStep {
  double time;
  std::string text;
};

class ModemRig {
 public:
  ScriptedSerial serial;
  TestPlatform t{&serial};
  std::vector<ProgressStep> progress;  // each new text of row 13, columns 11 to 54

  ModemRig() {
    serial.useClock(t.clock);
    t.idle.limitSeconds = 600;  // a loop that never ends fails the test
    t.idle.onTick.push_back([this](double time) { noteProgress(time); });
  }

  App& app() { return t.app; }
  double now() const { return t.clock.totalElapsed(); }

  // When the progress line first showed the text (seen at an idle wait), or -1.
  double shownAt(const std::string& text, double from = 0) const {
    for (const ProgressStep& step : progress) {
      if (step.time >= from && step.text == text) return step.time;
    }
    return -1;
  }
  int timesShown(const std::string& text) const {
    int count = 0;
    for (const ProgressStep& step : progress) count += step.text == text;
    return count;
  }
  bool portClosedEverywhere() const {
    return !serial.isOpen() && serial.opens() == serial.closes();
  }

 private:
  void noteProgress(double time) {
    std::string line = t.platform.screen.text(13, 11, 44);
    std::size_t first = line.find_first_not_of(' ');
    std::size_t last = line.find_last_not_of(' ');
    line = first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
    if (progress.empty() || progress.back().text != line) progress.push_back({time, line});
  }
};

}  // namespace burolink
