/*
 * Shapes short texts for fields and screens: filling, trimming, zero padding, number layout and
 * shortening. Field text is cut at its first NUL before its outer blanks go, so blanks just before
 * the NUL are trimmed too. Results are returned as new strings; only the non-const trimField also
 * changes its argument.
 */
#include "ui/TextHelpers.h"

#include <string>

namespace burolink {

std::string repeatChar(int count, unsigned char ch) {
  return count > 0 ? std::string(static_cast<std::size_t>(count), static_cast<char>(ch))
                   : std::string();
}

namespace {

std::string trimBlanks(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// Whether the text's value as a decimal number is greater than 1: leading
// blanks and a sign are allowed, a decimal point may follow the digits, and
// reading stops at the first other character; an empty text is 0.
bool valueAboveOne(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long whole = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Stops growing at 13 digits so that a long number cannot overflow; only the comparison with 1
    // matters.
    if (whole < 1000000000000LL) whole = whole * 10 + (text[i] - '0');
  }
  bool fraction = false;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) fraction |= text[i] != '0';
  }
  if (negative) return false;
  return whole > 1 || (whole == 1 && fraction);
}

std::string padZeros(const std::string& text, std::size_t width) {
  // "1", "0" and "-5" stay as they are; at width 6, "42" becomes "000042" and "1.5" becomes
  // "0001.5".
  if (!valueAboveOne(text) || text.size() >= width) return text;
  return std::string(width - text.size(), '0') + text;
}

}  // namespace

std::string cutAtNul(const std::string& text) {
  std::size_t nul = text.find('\0');
  return nul == std::string::npos ? text : text.substr(0, nul);
}

std::string trimField(std::string& text) {
  // The caller's text loses the NUL and what follows but keeps its blanks.
  text = cutAtNul(text);
  return trimBlanks(text);
}

std::string trimField(const std::string& text) { return trimBlanks(cutAtNul(text)); }

std::string padZeros6(const std::string& text) { return padZeros(text, 6); }

std::string padZeros9(const std::string& text) { return padZeros(text, 9); }

std::string numberText(long value) {
  // The minus sign takes the leading blank's place: "-5 " against " 5 ".
  if (value < 0) return std::to_string(value) + " ";
  return " " + std::to_string(value) + " ";
}

std::string tailFitted(const std::string& text, std::size_t width) {
  if (text.size() <= width) return text;
  // Needs a width of at least 3: "abcdefgh" at 6 gives "...fgh".
  return "..." + text.substr(text.size() - (width - 3));
}

}  // namespace burolink
