#pragma once

namespace burolink {

// One key as the PC keyboard reports it: an ordinary key is its character
// code; an extended key is code 0 followed by its scan code.
struct Key {
  int code = 0;  // character code 1..255, or 0 for an extended key
  int scan = 0;  // scan code of an extended key, else 0
  // The Unicode character a UTF-8 terminal sent for a key above 127; 0 where
  // the terminal said none (a byte of another character set, a PC key).
  char32_t character = 0;

  bool extended() const { return code == 0; }
  // What the screens that wait for one key look at: the key's last character.
  int last() const { return extended() ? scan : code; }
};

namespace keycode {
constexpr int backspace = 8;
constexpr int tab = 9;
constexpr int enter = 13;
constexpr int escape = 27;
constexpr int ctrlD = 4;
constexpr int ctrlE = 5;
constexpr int del127 = 127;
}  // namespace keycode

namespace scancode {
constexpr int shiftTab = 15;
constexpr int f1 = 59;
constexpr int f2 = 60;
constexpr int f3 = 61;
constexpr int f4 = 62;
constexpr int f5 = 63;
constexpr int f10 = 68;
constexpr int home = 71;
constexpr int up = 72;
constexpr int pageUp = 73;
constexpr int left = 75;
constexpr int right = 77;
constexpr int end = 79;
constexpr int down = 80;
constexpr int pageDown = 81;
constexpr int insert = 82;
constexpr int del = 83;
}  // namespace scancode

}  // namespace burolink
