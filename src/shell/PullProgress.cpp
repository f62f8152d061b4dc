/*
 * Writes what a call reports as lines with the time in front, through the function given at
 * construction. The call's two questions, whether to dial again and whether to stop, are answered
 * from the try limit and the stop signal.
 */
#include "shell/PullProgress.h"

#include <utility>

#include "terminal/Cp437.h"
#include "platform/Platform.h"

namespace burolink {

PullProgress::PullProgress(Clock& clock, Lines lines, int dialTries, StopSignal stopSignal)
    : clock_(clock), lines_(std::move(lines)), dialTries_(dialTries), stopSignal_(std::move(stopSignal)) {}

// What the far end sent may hold code page 437 letters; a log reader wants UTF-8.
void PullProgress::line(const std::string& text) {
  lines_(clock_.timeText() + " " + cp437TextToUtf8(text) + "\n");
}

void PullProgress::failure(const std::string& text, const LineFailure& failure) {
  line(text);
  if (!failure.detail.empty()) line(failure.detail);
}

bool PullProgress::mayRedial(int triesMade) {
  // With a limit of 3, tries 1 and 2 may be followed by another and the third gives up.
  if (dialTries_ > 0 && triesMade >= dialTries_) {
    line("GIVING UP AFTER" + std::string(triesMade == 1 ? " 1 TRY" : " " + std::to_string(triesMade) + " TRIES"));
    return false;
  }
  return true;
}

OperatorInput PullProgress::operatorInput() {
  return stopSignal_() != 0 ? OperatorInput::stop : OperatorInput::none;
}

}  // namespace burolink
