#pragma once
// Small text functions for values read from fixed-width record fields.
#include <cstddef>
#include <string>
#include <vector>

namespace burolink {

std::string cutAtNul(const std::string& text);
// `count` times the character; empty for none or fewer.
std::string repeatChar(int count, unsigned char ch);
// Replaces `text` by its part before the first NUL and returns that part
// without leading and trailing blanks.
std::string trimField(std::string& text);
std::string trimField(const std::string& text);  // the same on a copy
std::string padZeros6(const std::string& text);
std::string padZeros9(const std::string& text);
// The number in the program's number-to-text form: a blank in place of the
// sign for zero or more, the digits, one trailing blank.
std::string numberText(long value);
// The text, or its end marked with "..." when it is longer than `width`
// (a path, whose end says the most).
std::string tailFitted(const std::string& text, std::size_t width);
// The text, or its two ends with "..." between them when it is longer than
// `width` (a long path, whose start and end both say something).
std::string middleFitted(const std::string& text, std::size_t width);
// The words of the text in rows of at most `width`, at most `mostRows` of
// them. A word wider than a row, and then the longest words while the rows
// are too many, lose their middle; every other word stays whole.
std::vector<std::string> fittedRows(const std::string& text, std::size_t width, std::size_t mostRows);

}  // namespace burolink
