/*
 * Checks the mapping between code page 437 bytes and Unicode in both directions, and the
 * substitutes for a terminal that can't show the glyphs. A byte becomes one code point, a code
 * point becomes its byte or -1, and text becomes UTF-8. The substitute has two parts: a
 * line-drawing letter, 0 where there is none, and a plain ASCII character.
 */
#include "terminal/Cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace burolink {

namespace {

TEST(Cp437, KnownGlyphs) {
  struct Case {
    unsigned char byte;
    char32_t glyph;
  } cases[] = {
      {0x00, U' '},  {0x01, U'☺'}, {0x02, U'☻'}, {0x03, U'♥'}, {0x07, U'•'}, {0x0D, U'♪'},
      {0x10, U'►'},  {0x1B, U'←'}, {0x1F, U'▼'}, {'A', U'A'},  {'~', U'~'},  {0x7F, U'⌂'},
      {0x80, U'Ç'},  {0x82, U'é'}, {0x9B, U'¢'}, {0x9E, U'₧'}, {0xA8, U'¿'}, {0xB0, U'░'},
      {0xB1, U'▒'},  {0xB2, U'▓'}, {0xB3, U'│'}, {0xB4, U'┤'}, {0xBF, U'┐'}, {0xC0, U'└'},
      {0xC3, U'├'},  {0xC4, U'─'}, {0xC9, U'╔'}, {0xCD, U'═'}, {0xD9, U'┘'}, {0xDA, U'┌'},
      {0xDB, U'█'},  {0xDF, U'▀'}, {0xE1, U'ß'}, {0xE3, U'π'}, {0xF8, U'°'}, {0xFB, U'√'},
      {0xFE, U'■'},  {0xFF, 0x00A0},
  };
  for (const auto& c : cases) EXPECT_EQ(cp437ToUnicode(c.byte), c.glyph) << int(c.byte);
}

TEST(Cp437, EveryByteIsAPrintableGlyphOfItsOwn) {
  std::set<char32_t> seen;
  // Starts at 1 because byte 0 is drawn as a blank, as 0x20 is, and would count as a repeated
  // glyph.
  for (int byte = 1; byte < 256; ++byte) {
    char32_t glyph = cp437ToUnicode(static_cast<unsigned char>(byte));
    // Both control ranges are ruled out, below 0x20 and 0x7F to 0x9F; 0xA0, the glyph of byte
    // 0xFF, just passes.
    EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0)) << byte << " would be a control";
    EXPECT_TRUE(seen.insert(glyph).second) << byte << " repeats a glyph";
    EXPECT_EQ(unicodeToCp437(glyph), byte);
  }
  EXPECT_EQ(unicodeToCp437(U'€'), -1);
}

TEST(Cp437, FallbackDrawsFramesAndShadesWithLineDrawing) {
  // Double lines fall back to single ones: 0xCD and 0xC4 both give 'q'.
  struct Case {
    unsigned char byte;
    char acs;
  } cases[] = {
      {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'}, {0xB3, 'x'}, {0xC4, 'q'}, {0xDA, 'l'}, {0xBF, 'k'},
      {0xC0, 'm'}, {0xD9, 'j'}, {0xC3, 't'}, {0xB4, 'u'}, {0xC1, 'v'}, {0xC2, 'w'}, {0xC5, 'n'},
      {0xCD, 'q'}, {0xBA, 'x'}, {0xC9, 'l'}, {0xDB, '0'}, {0x82, 0},   {'A', 0},
  };
  for (const auto& c : cases) EXPECT_EQ(cp437Fallback(c.byte).acs, c.acs) << int(c.byte);
}

TEST(Cp437, FallbackAsciiIsAlwaysPrintable) {
  for (int byte = 0; byte < 256; ++byte) {
    char ascii = cp437Fallback(static_cast<unsigned char>(byte)).ascii;
    EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << byte;
  }
  EXPECT_EQ(cp437Fallback('M').ascii, 'M');
  EXPECT_EQ(cp437Fallback(0x82).ascii, 'e');
  EXPECT_EQ(cp437Fallback(0xC4).ascii, '-');
  EXPECT_EQ(cp437Fallback(0xB3).ascii, '|');
}

TEST(Cp437, TextOfTheFormBecomesUtf8) {
  struct Case {
    std::string cp437;
    std::string utf8;
  };
  // "PE\xA5" and "A" are separate literals because A is a hex digit and would be read as part of
  // the escape.
  const Case cases[] = {
      {"SMITH, JOHN", "SMITH, JOHN"},
      {"M\x9ALLER", "M\xC3\x9CLLER"},              // U+00DC, two bytes
      {"PE\xA5" "A", "PE\xC3\x91" "A"},            // U+00D1
      {"\xE1" "ETA", "\xC3\x9F" "ETA"},            // U+00DF
      {"\x9E", "\xE2\x82\xA7"},                    // U+20A7, three bytes
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437TextToUtf8(c.cp437), c.utf8) << c.cp437;
}

}  // namespace

}  // namespace burolink
