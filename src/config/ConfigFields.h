#pragma once
// What the two configuration screens share: moving between fields and
// reading the typed texts back into the record.
#include <cstddef>
#include <string>

#include "text/TextField.h"
#include "text/TextHelpers.h"

namespace burolink {

// The field that follows an edit ended by `key`, on a screen of `count`
// fields; 0 when the screen is left (ESC).
int fieldAfterKey(int field, int key, int count);
// True for the keys that store the edited value (the moving keys).
bool keyStoresValue(int key);

// The number a typed text reads as: its leading digits, 0 when there are none
// (an empty text, or one that starts with a blank or a sign).
long leadingNumber(const std::string& text);

// True when the edit gave back what it started from: the number's text as far
// as the mask holds it, so a number wider than its mask is not cut by an
// edit that changed nothing.
bool unchangedNumber(const std::string& before, const std::string& edited, std::size_t maskLength);

// A text field as the screens show it: the bytes before the first zero byte,
// then blanks to its width, so a never-assigned field shows blank.
template <std::size_t N>
std::string shownText(const char (&field)[N]) {
  std::string text = cutAtNul(std::string(field, N));
  text.resize(N, ' ');
  return text;
}

// The text an edit of the field starts from.
template <std::size_t N>
std::string editText(const char (&field)[N]) {
  return cutAtNul(std::string(field, N));
}

// Stores an edited text unless the user left it as it was, so a field never
// assigned keeps its zero bytes when the cursor only passes over it.
template <std::size_t N>
void storeEditedText(char (&field)[N], const std::string& before, const std::string& edited) {
  if (edited != trimField(before)) assignText(field, edited);
}

}  // namespace burolink
