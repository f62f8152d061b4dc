/*
 * Exercises the helpers that cut, trim, zero-pad, format and wrap strings. The tests share no
 * state, so each can run alone and in any order. Most walk a table of inputs with expected
 * results, so a new edge case is usually one more row; trimField is called directly because its
 * effect on the argument matters as well as its result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/TextHelpers.h"

#include <string>
#include <vector>

namespace burolink {

namespace {

TEST(TextHelpers, CutAtNul) {
  struct Case {
    std::string text;
    std::string cut;
  };
  // Texts with an inner NUL need the explicit length: built from the bare literal, "ABC\0D" would
  // already end at "ABC" and the cut would go untested.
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
  EXPECT_EQ(field.size(), 25u);

  // Eleven characters go in: the call drops the four NULs from the caller's string, leaving seven,
  // while the outer blanks go only from the returned copy.
  std::string zeros = std::string("  AB C ") + std::string(4, '\0');
  EXPECT_EQ(trimField(zeros), "AB C");
  EXPECT_EQ(zeros, "  AB C ");  // cut at the NUL, blanks kept

  // Temporaries and const strings must be accepted too, although neither can bind to a plain
  // std::string&.
  EXPECT_EQ(trimField(std::string(" X ")), "X");
  EXPECT_EQ(trimField(std::string(5, ' ')), "");
  const std::string fixed = std::string("Q\0R", 3);
  EXPECT_EQ(trimField(fixed), "Q");
}

TEST(TextHelpers, PadZeros) {
  struct Case {
    std::string text;
    std::string six;
    std::string nine;
  };
  // Only values above 1 are padded, and text already at or over the width stays whole. The point
  // counts as a character, so "1.5" gets three zeros to reach six.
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
  // A number that is not negative has a blank where the minus sign would stand; the trailing blank
  // comes either way.
  EXPECT_EQ(numberText(0), " 0 ");
  EXPECT_EQ(numberText(12), " 12 ");
  EXPECT_EQ(numberText(-7), "-7 ");
  EXPECT_EQ(numberText(1234567), " 1234567 ");
}

TEST(TextHelpers, FittedRowsBreakBetweenWordsAndCutOnlyTheMiddleOfALongOne) {
  const std::string path = "/dev/serial/by-id/usb-USRobotics_USR5637_56K_Faxmodem_1234567-if00";
  struct Case {
    const char* name;
    std::string text;
    std::size_t width;
    std::size_t mostRows;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"fits", "COM2 = /dev/ttyACM0: no such device", 72, 4, {"COM2 = /dev/ttyACM0: no such device"}},
      {"wraps", "aaa bbb ccc ddd", 7, 4, {"aaa bbb", "ccc ddd"}},
      {"blanks between words count once", "  aaa   bbb  ", 72, 4, {"aaa bbb"}},
      {"a word wider than a row loses its middle", "x 0123456789ABCDEFGHIJ y", 12, 4,
       {"x", "0123...FGHIJ", "y"}},
      {"too many rows: the longest word is cut until the reason fits",
       "COM2 = " + path + ": no such device (unplugged?)", 24, 3, {}},
      {"nothing to cut: the first rows", "one two three four", 5, 2, {"one", "two"}},
      {"empty", "", 72, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> rows = fittedRows(c.text, c.width, c.mostRows);
    // This prefix of the case name selects the looser check, so renaming the case would compare
    // its result with the empty rows in the table.
    if (std::string(c.name).rfind("too many", 0) == 0) {
      ASSERT_LE(rows.size(), c.mostRows);
      std::string joined;
      // Rejoined with single blanks, so a phrase split across rows can still be found.
      for (const std::string& row : rows) joined += (joined.empty() ? "" : " ") + row;
      EXPECT_EQ(joined.rfind("COM2 = /dev/", 0), 0u) << joined;
      EXPECT_NE(joined.find("...7-if00: no such device (unplugged?)"), std::string::npos) << joined;
      continue;
    }
    EXPECT_EQ(rows, c.rows);
    for (const std::string& row : rows) EXPECT_LE(row.size(), c.width);
  }
  EXPECT_EQ(middleFitted("0123456789", 10), "0123456789");
  // The dots take 3 of the 9 places, leaving 3 characters from each end. With an odd remainder the
  // tail gets the extra one, as in "0123...FGHIJ".
  EXPECT_EQ(middleFitted("0123456789", 9), "012...789");
}

}  // namespace

}  // namespace burolink
