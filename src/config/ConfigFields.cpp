/*
 * Turns the key that ended an edit into the next field number and a store-or-discard answer, and
 * reads edited digits back as numbers. The two key switches list the same moving keys and must
 * stay in step.
 */
#include "config/ConfigFields.h"

#include "platform/Key.h"

namespace burolink {

int fieldAfterKey(int field, int key, int count) {
  switch (key) {
    case scancode::up:
    case scancode::pageUp:
      return field == 1 ? count : field - 1;
    case scancode::down:
    case scancode::pageDown:
    case keycode::enter:
    case keycode::tab:
      return field == count ? 1 : field + 1;
    case keycode::escape:
      return 0;
    default:
      return field;  // edited again from the stored value
  }
}

bool keyStoresValue(int key) {
  switch (key) {
    case scancode::up:
    case scancode::pageUp:
    case scancode::down:
    case scancode::pageDown:
    case keycode::enter:
    case keycode::tab:
      return true;
    default:
      return false;
  }
}

long leadingNumber(const std::string& text) {
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    if (value > 99999999) break;  // far beyond any mask; never overflows
    value = value * 10 + (c - '0');
  }
  return value;
}

bool unchangedNumber(const std::string& before, const std::string& edited, std::size_t maskLength) {
  // With a two-character mask a stored 123 is compared as "12", so an edit that returns "12"
  // counts as unchanged.
  return edited == before.substr(0, maskLength);
}

}  // namespace burolink
