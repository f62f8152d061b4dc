/*
 * Checks a matcher that looks for a target in text arriving one byte at a time. It keeps its
 * progress between bytes, so a target may be spread over several feeds, and it stays in the seen
 * state until forgetText clears it. Fixed cases cover the awkward overlaps, and random texts are
 * compared with std::string::find.
 */
#include "modem/TextMatcher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace burolink {

namespace {

using namespace std::string_literals;

// The number of bytes fed when the matcher first says seen, or -1.
long seenAfter(const std::string& target, const std::string& text) {
  TextMatcher matcher = makeMatcher(target);
  // An empty target counts as seen before the first byte, which gives 0.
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
  // Overlaps are the hard part. For ABABC in ABABABC the fifth byte is A where C is needed; the
  // matcher must fall back to ABA and not to nothing, and so says seen at byte 7.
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
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 random(20240501);
  // With three letters, half-finished matches that break off are frequent.
  std::uniform_int_distribution<int> letter(0, 2);
  std::uniform_int_distribution<int> length(1, 6);
  for (int round = 0; round < 2000; ++round) {
    std::string target, text;
    for (int i = length(random); i > 0; --i) target += static_cast<char>('a' + letter(random));
    for (int i = 0; i < 40; ++i) text += static_cast<char>('a' + letter(random));
    std::size_t at = text.find(target);
    // A target of 3 bytes found at offset 2 is complete after 5 bytes.
    long expected = at == std::string::npos ? -1 : static_cast<long>(at + target.size());
    ASSERT_EQ(seenAfter(target, text), expected) << target << " in " << text;
  }
}

TEST(TextMatcher, StaysSeenUntilTheTextIsForgotten) {
  TextMatcher matcher = makeMatcher("BUSY");
  EXPECT_TRUE(feedText(matcher, "BUSY\r\n"));
  EXPECT_TRUE(feedText(matcher, "xxxx"));
  forgetText(matcher);
  EXPECT_FALSE(targetSeen(matcher));
  // Half a match must be forgotten too, not just the seen state.
  feedText(matcher, "BU");
  forgetText(matcher);
  EXPECT_FALSE(feedText(matcher, "SY"));  // the "BU" before is gone
  EXPECT_TRUE(feedText(matcher, "BUSY"));
}

}  // namespace

}  // namespace burolink
