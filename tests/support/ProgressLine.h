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

// The text of a failure box's rows from `firstRow` down to its bottom edge
// (a row whose column 3 is no side), each row's words joined by one blank.
inline std::string boxRowsText(const Screen& screen, int firstRow) {
  std::string joined;
  for (int row = firstRow; row <= Screen::rows && screen.text(row, 3, 1) == "\xB3"; ++row) {
    std::string inside = screen.text(row, 4, 74);
    std::size_t first = inside.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    joined += (joined.empty() ? "" : " ") + inside.substr(first, inside.find_last_not_of(' ') - first + 1);
  }
  return joined;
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
