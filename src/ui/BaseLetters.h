#pragma once
// The letters of A to Z that stand for a letter with a diacritic: the
// bureaus' formats take A-Z only, and an operator who types "MÜLLER" means
// the name the bureau files as "MULLER".
#include <string_view>

namespace burolink {

// For a letter of Latin-1 Supplement or Latin Extended-A (U+00C0 to U+017F):
// its base letter in the same case ("E" for "É", "n" for "ñ"), or two letters
// where the letter is two (Æ "AE", Œ "OE", ß "ss", Þ "TH", Ĳ "IJ"); Ð, Đ "D",
// Ł "L", Ø "O", ı "i", ĸ "k", ŉ "n", ſ "s". Empty for every other character,
// which a text field leaves alone (×, ÷ and the rest of the range).
std::string_view baseLetters(char32_t character);

}  // namespace burolink
