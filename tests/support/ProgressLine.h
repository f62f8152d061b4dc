#pragma once
// The progress line of the call boxes (row 13, columns 11 to 54) as the tests
// read it: its text without the blanks around it, and each new text it showed
// with the virtual time it was first seen.
#include <string>
#include <vector>

#include "platform/Screen.h"

namespace burolink {

struct ProgressStep {
  double time;
  std::string text;
};

inline std::string progressText(const Screen& screen) {
  std::string line = screen.text(13, 11, 44);
  std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

// Adds the line's text when it differs from the last one noted.
inline void noteProgress(std::vector<ProgressStep>& steps, const Screen& screen, double time) {
  std::string line = progressText(screen);
  if (steps.empty() || steps.back().text != line) steps.push_back({time, line});
}

// When the line first showed the text at or after `from`, or -1.
inline double shownAt(const std::vector<ProgressStep>& steps, const std::string& text,
                      double from = 0) {
  for (const ProgressStep& step : steps) {
    if (step.time >= from && step.text == text) return step.time;
  }
  return -1;
}

}  // namespace burolink
