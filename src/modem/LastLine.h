#pragma once
// The last line the far end sent, kept as an operator can read it: when a
// prompt never comes, what did come (a refused sign-on, a menu of its own)
// says more than a bare time-out.
#include <string>

namespace burolink {

struct LastLine {
  std::string ended;     // the last line that ended and held text
  std::string building;  // the line under way
};

// Printable characters only (a tab as a blank), each line cut to the
// progress row's width; CR, LF and form feed end a line.
void feedLastLine(LastLine& line, unsigned char byte);
// The line under way when it holds text, else the last one that ended,
// without its outer blanks; empty when nothing readable came.
std::string lastLineShown(const LastLine& line);

}  // namespace burolink
