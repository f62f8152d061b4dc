/*
 * Drives a matcher that takes text in pieces and says when the last byte of a target has arrived.
 * The results compared are counts of bytes fed, so a match one byte early or late fails. Feeding a
 * byte at a time is first held against counts worked out by hand and against std::string::find,
 * and then becomes the measure for feeding whole blocks. The matcher keeps its progress between
 * calls, which is why each search here starts from a new one or after forgetText.
 */
#include "modem/TextMatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace burolink {

namespace {

using namespace std::string_literals;

// The number of bytes fed when the matcher first says seen, or -1.
long seenAfter(const std::string& target, const std::string& text) {
  TextMatcher matcher = makeMatcher(target);
  // An empty target is seen before any byte is fed, so the answer is 0 and not 1.
  if (targetSeen(matcher)) return 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (feedByte(matcher, static_cast<unsigned char>(text[i]))) return static_cast<long>(i + 1);
  }
  return -1;
}

TEST(TextMatcher, SaysSeenExactlyWhenTheTargetsLastByteArrives) {
  struct Case {
    std::string target;
    std::string text;
    long seenAfter;
  };
  // In "ABABABC" the fifth byte is an A where C was due; the matcher must fall back to the three
  // bytes "ABA" it still holds, not to nothing, to finish at byte 7. The s suffix keeps a zero
  // byte inside a string, which a plain literal would end at.
  const Case cases[] = {
      {"OK", "at\r\r\nOK\r\n", 7},
      {"OK", "O\r\nK", -1},
      {"OK", "OOK", 3},
      {"aab", "aaab", 4},
      {"ABABC", "ABABABC", 7},
      {"-ON", "SIGN-O-ON", 9},
      {"\f", "page one\fpage two", 9},
      {"G\0O"s, "GGG\0O"s, 5},
      {"GO", "G\0O"s, -1},
      {"NO CARRIER", "NO CARRIE NO CARRIER", 20},
      {"\xff\x80", "\x80\xff\xff\x80", 4},
      {"", "", 0},
      {"CONNECT", "CONNEC", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(seenAfter(c.target, c.text), c.seenAfter) << c.target;
}

TEST(TextMatcher, AgreesWithASearchOfTheWholeText) {
  std::mt19937 random(20240501);
  // Three letters make repeats inside the target and broken-off matches frequent.
  std::uniform_int_distribution<int> letter(0, 2);
  std::uniform_int_distribution<int> length(1, 6);
  for (int round = 0; round < 2000; ++round) {
    std::string target, text;
    for (int i = length(random); i > 0; --i) target += static_cast<char>('a' + letter(random));
    for (int i = 0; i < 40; ++i) text += static_cast<char>('a' + letter(random));
    std::size_t at = text.find(target);
    // find gives where the match starts; a two-letter target found at 3 is complete after 5 bytes.
    long expected = at == std::string::npos ? -1 : static_cast<long>(at + target.size());
    ASSERT_EQ(seenAfter(target, text), expected) << target << " in " << text;
  }
}

// Blocks fed at once, cut anywhere, stop where a byte at a time says seen,
// and leave the matcher as it would be: also across the cuts, where a match
// begun in one block ends in the next.
TEST(TextMatcher, BlocksStopWhereOneByteAtATimeSaysSeen) {
  std::mt19937 random(20270102);
  std::uniform_int_distribution<int> letter(0, 2);
  std::uniform_int_distribution<int> length(1, 6);
  std::uniform_int_distribution<int> cut(0, 9);
  for (int round = 0; round < 3000; ++round) {
    std::string target, text;
    for (int i = length(random); i > 0; --i) target += static_cast<char>('a' + letter(random));
    for (int i = 0; i < 60; ++i) text += static_cast<char>('a' + letter(random));
    TextMatcher matcher = makeMatcher(target);
    std::size_t fed = 0;
    while (fed < text.size() && !targetSeen(matcher)) {
      // A piece may be 0 bytes long: nothing is taken and the loop goes round again.
      std::size_t piece = std::min<std::size_t>(static_cast<std::size_t>(cut(random)), text.size() - fed);
      std::size_t took = feedUntilSeen(matcher, reinterpret_cast<const unsigned char*>(text.data()) + fed, piece);
      ASSERT_TRUE(took == piece || targetSeen(matcher)) << target << " in " << text;
      fed += took;
    }
    long expected = seenAfter(target, text);
    ASSERT_EQ(targetSeen(matcher) ? static_cast<long>(fed) : -1, expected) << target << " in " << text;
  }
  TextMatcher seen = makeMatcher("");
  const unsigned char any[] = {'x', 'y'};
  EXPECT_EQ(feedUntilSeen(seen, any, 2), 1u);  // as feedByte: the first byte finds it seen
}

TEST(TextMatcher, StaysSeenUntilTheTextIsForgotten) {
  TextMatcher matcher = makeMatcher("BUSY");
  EXPECT_TRUE(feedText(matcher, "BUSY\r\n"));
  // Nothing of the target is in "xxxx"; the answer stays true from the call before.
  EXPECT_TRUE(feedText(matcher, "xxxx"));
  forgetText(matcher);
  EXPECT_FALSE(targetSeen(matcher));
  feedText(matcher, "BU");
  forgetText(matcher);
  EXPECT_FALSE(feedText(matcher, "SY"));  // the "BU" before is gone
  EXPECT_TRUE(feedText(matcher, "BUSY"));
}

}  // namespace

}  // namespace burolink
