#include "text/TextHelpers.h"

#include <algorithm>
#include <string>
#include <vector>

namespace burolink {

std::string repeatChar(int count, unsigned char ch) {
  return count > 0 ? std::string(static_cast<std::size_t>(count), static_cast<char>(ch))
                   : std::string();
}

namespace {

// No word is cut shorter than this: its two ends must still say what it is.
constexpr std::size_t shortestCutWord = 16;

std::vector<std::string> wrappedRows(const std::vector<std::string>& words, std::size_t width) {
  std::vector<std::string> rows;
  std::string row;
  for (const std::string& word : words) {
    if (!row.empty() && row.size() + 1 + word.size() > width) {
      rows.push_back(row);
      row.clear();
    }
    row += (row.empty() ? "" : " ") + word;
  }
  if (!row.empty()) rows.push_back(row);
  return rows;
}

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
  if (!valueAboveOne(text) || text.size() >= width) return text;
  return std::string(width - text.size(), '0') + text;
}

}  // namespace

std::string cutAtNul(const std::string& text) {
  std::size_t nul = text.find('\0');
  return nul == std::string::npos ? text : text.substr(0, nul);
}

std::string trimField(std::string& text) {
  text = cutAtNul(text);
  return trimBlanks(text);
}

std::string trimField(const std::string& text) { return trimBlanks(cutAtNul(text)); }

std::string padZeros6(const std::string& text) { return padZeros(text, 6); }

std::string padZeros9(const std::string& text) { return padZeros(text, 9); }

std::string numberText(long value) {
  if (value < 0) return std::to_string(value) + " ";
  return " " + std::to_string(value) + " ";
}

std::string tailFitted(const std::string& text, std::size_t width) {
  if (text.size() <= width) return text;
  return "..." + text.substr(text.size() - (width - 3));
}

std::string middleFitted(const std::string& text, std::size_t width) {
  if (text.size() <= width) return text;
  if (width <= 3) return text.substr(0, width);
  std::size_t head = (width - 3) / 2;
  std::size_t tail = width - 3 - head;
  return text.substr(0, head) + "..." + text.substr(text.size() - tail);
}

std::vector<std::string> fittedRows(const std::string& text, std::size_t width, std::size_t mostRows) {
  std::vector<std::string> whole;
  for (std::size_t at = text.find_first_not_of(' '); at != std::string::npos;
       at = text.find_first_not_of(' ', at)) {
    std::size_t end = std::min(text.find(' ', at), text.size());
    whole.push_back(text.substr(at, end - at));
    at = end;
  }
  std::vector<std::size_t> lengths;
  for (const std::string& word : whole) lengths.push_back(std::min(word.size(), width));
  auto fitted = [&] {
    std::vector<std::string> words;
    for (std::size_t i = 0; i < whole.size(); ++i) words.push_back(middleFitted(whole[i], lengths[i]));
    return wrappedRows(words, width);
  };
  std::vector<std::string> rows = fitted();
  while (rows.size() > mostRows) {
    auto longest = std::max_element(lengths.begin(), lengths.end());
    if (longest == lengths.end() || *longest <= shortestCutWord) break;
    *longest = std::max(shortestCutWord, *longest - 8);
    rows = fitted();
  }
  if (rows.size() > mostRows) rows.resize(mostRows);
  return rows;
}

}  // namespace burolink
