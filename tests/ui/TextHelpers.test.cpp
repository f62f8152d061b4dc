/*
 * Checks the text helpers against fixed expected strings: cutting at the first NUL, trimming
 * blanks, padding numbers with zeros and printing integers. The cases share no state, so they can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/TextHelpers.h"

namespace burolink {

namespace {

TEST(TextHelpers, CutAtNul) {
  struct Case {
    std::string text;
    std::string cut;
  };
  // The explicit lengths keep the embedded NULs; built from the bare literal, "ABC\0D" would
  // already end at "ABC" and test nothing.
  for (const Case& c : std::vector<Case>{{std::string(6, '\0'), ""},
                                         {std::string("ABC\0D", 5), "ABC"},
                                         {"ABCD", "ABCD"},
                                         {"", ""},
                                         {std::string("  \0  ", 5), "  "}}) {
    EXPECT_EQ(cutAtNul(c.text), c.cut);
  }
}

TEST(TextHelpers, TrimFieldCutsTheArgumentButTrimsOnlyTheResult) {
  std::string field = "ATDT" + std::string(21, ' ');
  EXPECT_EQ(trimField(field), "ATDT");
  // 4 letters plus 21 blanks: still 25, so the caller's string keeps its padding.
  EXPECT_EQ(field.size(), 25u);

  std::string zeros = std::string("  AB C ") + std::string(4, '\0');
  EXPECT_EQ(trimField(zeros), "AB C");
  EXPECT_EQ(zeros, "  AB C ");  // cut at the NUL, blanks kept

  EXPECT_EQ(trimField(std::string(" X ")), "X");
  EXPECT_EQ(trimField(std::string(5, ' ')), "");
  // A const argument must be accepted too, and cannot be cut in place.
  const std::string fixed = std::string("Q\0R", 3);
  EXPECT_EQ(trimField(fixed), "Q");
}

TEST(TextHelpers, PadZeros) {
  struct Case {
    std::string text;
    std::string six;
    std::string nine;
  };
  // Padding applies only to values above 1, so "1.0" and "-7" come back unchanged, and text
  // already at or over the width is never shortened.
  for (const Case& c : std::vector<Case>{
           {"10196", "010196", "000010196"},  // 1 January 1996 as MMDDYY
           {"0", "0", "0"},
           {"1", "1", "1"},
           {"2", "000002", "000000002"},
           {"", "", ""},
           {"123456", "123456", "000123456"},
           {"012345", "012345", "000012345"},
           {"12345", "012345", "000012345"},
           {"123456789", "123456789", "123456789"},
           {"1.5", "0001.5", "0000001.5"},  // a value above 1 by its fraction
           {"1.0", "1.0", "1.0"},
           {"-7", "-7", "-7"},
       }) {
    EXPECT_EQ(padZeros6(c.text), c.six) << c.text;
    EXPECT_EQ(padZeros9(c.text), c.nine) << c.text;
  }
}

TEST(TextHelpers, NumberText) {
  // A leading blank takes the place of the minus sign.
  EXPECT_EQ(numberText(0), " 0 ");
  EXPECT_EQ(numberText(12), " 12 ");
  EXPECT_EQ(numberText(-7), "-7 ");
  EXPECT_EQ(numberText(1234567), " 1234567 ");
}

}  // namespace

}  // namespace burolink
