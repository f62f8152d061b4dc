#pragma once

#include <string>

namespace burolink {

// Code page 437, the PC's character set: every byte is a glyph, including
// 0x00-0x1F and 0x7F, so nothing in the cells ever acts as a terminal control.

// The Unicode character shown for a byte (0x00 shows as a blank).
char32_t cp437ToUnicode(unsigned char byte);

// The byte whose glyph is this character, or -1. Plain ASCII maps to itself.
int unicodeToCp437(char32_t codePoint);

// Text of the form's fields as UTF-8, for files that people and other tools
// read (the call journal): every byte as the glyph it shows.
std::string cp437TextToUtf8(const std::string& text);

// How a byte is drawn where the locale cannot show Unicode: a VT100
// alternate character set letter (the index into ncurses' acs_map: 'q'
// horizontal line, 'x' vertical line, 'l' 'k' 'm' 'j' corners, 't' 'u' 'v'
// 'w' tees, 'n' cross, 'a' checker board, '0' block ...) or 0 when there is
// none, and the plain ASCII stand-in used when the terminal has no such
// character either.
struct Cp437Fallback {
  char acs;
  char ascii;
};
Cp437Fallback cp437Fallback(unsigned char byte);

}  // namespace burolink
