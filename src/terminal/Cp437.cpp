/*
 * Translates bytes of the PC's character set into Unicode, plain ASCII or line-drawing letters,
 * and Unicode back into bytes. The constant tables are the only data, and nothing changes at run
 * time, so calls may come in any order. The forward lookup is the base: the reverse lookup
 * searches through it and the UTF-8 conversion encodes its results. The fallback path for
 * terminals without Unicode uses the ASCII tables and a switch instead, so a changed glyph may
 * need changing there too.
 */
#include "terminal/Cp437.h"

namespace burolink {

namespace {

// 0x00-0x1F: the PC's graphic glyphs for the control codes.
constexpr char32_t lowGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// 0x80-0xFF.
constexpr char32_t highGlyphs[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// ASCII stand-ins, same order as the glyph tables.
constexpr char lowAscii[] = " OO****o#o#**!!*" "><|!PS-|^v><L-^v";
static_assert(sizeof lowAscii == 32 + 1);
constexpr char highAscii[] =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--??" "!<>"
    "###||||++||+++++"
    "++++-+||++==|=+="
    "+++++++++++#####"
    "aBGpSsmtFTOd8fen"
    "=+><||/=o..vn2# ";
static_assert(sizeof highAscii == 128 + 1);

// Line-drawing letters of the VT100 alternate character set per byte.
char acsLetter(unsigned char byte) {
  // Single, double and mixed line styles share one letter, as the set has only one style: 0xDA,
  // 0xD5, 0xD6 and 0xC9 all become 'l'.
  switch (byte) {
    case 0xB0: case 0xB1: case 0xB2: return 'a';                       // shades
    case 0xB3: case 0xBA: return 'x';                                   // vertical
    case 0xC4: case 0xCD: return 'q';                                   // horizontal
    case 0xDA: case 0xD5: case 0xD6: case 0xC9: return 'l';             // top left
    case 0xBF: case 0xB7: case 0xB8: case 0xBB: return 'k';             // top right
    case 0xC0: case 0xD3: case 0xD4: case 0xC8: return 'm';             // bottom left
    case 0xD9: case 0xBD: case 0xBE: case 0xBC: return 'j';             // bottom right
    case 0xC3: case 0xC6: case 0xC7: case 0xCC: return 't';             // left tee
    case 0xB4: case 0xB5: case 0xB6: case 0xB9: return 'u';             // right tee
    case 0xC1: case 0xCF: case 0xD0: case 0xCA: return 'v';             // bottom tee
    case 0xC2: case 0xD1: case 0xD2: case 0xCB: return 'w';             // top tee
    case 0xC5: case 0xD7: case 0xD8: case 0xCE: return 'n';             // cross
    // Full block, half blocks and the small square all become the same block, so which half was
    // filled is lost.
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: case 0xFE: return '0';
    case 0x04: return '`';                                              // diamond
    case 0x07: case 0xF9: case 0xFA: return '~';                        // bullet
    case 0x18: return '-';
    case 0x19: return '.';
    case 0x1A: case 0x10: return '+';
    case 0x1B: case 0x11: return ',';
    case 0xF8: return 'f';                                              // degree
    case 0xF1: return 'g';                                              // plus/minus
    case 0xF3: return 'y';
    case 0xF2: return 'z';
    case 0xE3: return '{';
    case 0x9C: return '}';
    default: return 0;
  }
}

}  // namespace

char32_t cp437ToUnicode(unsigned char byte) {
  if (byte < 0x20) return lowGlyphs[byte];
  // Must come before the ASCII test below, which would return the DEL control character instead of
  // a glyph.
  if (byte == 0x7F) return 0x2302;
  if (byte < 0x80) return byte;
  return highGlyphs[byte - 0x80];
}

int unicodeToCp437(char32_t codePoint) {
  // Printable ASCII skips the search. Control characters are not glyphs in the tables, so they end
  // at -1.
  if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<int>(codePoint);
  for (int byte = 0; byte < 256; ++byte) {
    if (byte >= 0x20 && byte < 0x7F) continue;
    if (byte == 0) continue;  // a blank is the space
    // Low bytes can be the answer too: U+263A gives 1, while U+00E9 gives 0x82. Callers that want
    // only codes from 128 up must check, as keyCodeForCodePoint does.
    if (cp437ToUnicode(static_cast<unsigned char>(byte)) == codePoint) return byte;
  }
  return -1;
}

Cp437Fallback cp437Fallback(unsigned char byte) {
  char ascii = '?';
  if (byte < 0x20) {
    ascii = lowAscii[byte];
  } else if (byte == 0x7F) {
    ascii = '^';
  } else if (byte < 0x80) {
    ascii = static_cast<char>(byte);
  } else {
    ascii = highAscii[byte - 0x80];
  }
  // Both forms are filled in, so the caller can choose: 0xCD gives 'q' and '=', while a letter has
  // 0 and only its ASCII form.
  return Cp437Fallback{acsLetter(byte), ascii};
}

std::string cp437TextToUtf8(const std::string& text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (char c : text) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and miss
    // their range.
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      utf8 += c;
      continue;
    }
    // Line breaks are glyphs here as well: 0x0A becomes U+25D9, so separators must be added after
    // the conversion.
    char32_t code = cp437ToUnicode(byte);
    // Only byte 0 gets here, as a space.
    if (code < 0x80) {
      utf8 += static_cast<char>(code);
    } else if (code < 0x800) {
      // U+00E9 becomes C3 A9.
      utf8 += static_cast<char>(0xC0 | (code >> 6));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      // Three bytes are enough, as no glyph in the tables lies above U+FFFF: U+2500 becomes E2 94
      // 80.
      utf8 += static_cast<char>(0xE0 | (code >> 12));
      utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return utf8;
}

}  // namespace burolink
