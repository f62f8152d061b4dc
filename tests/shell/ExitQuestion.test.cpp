/*
 * Puts the exit question on a simulated screen, feeds it scripted keys and compares the answer it
 * returns. Enter gives stay or end according to the letter in the field, and the other exit keys
 * give otherKey whatever was typed. A second test checks the place and colours of the box.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/ExitQuestion.h"
#include "support/TestPlatform.h"

namespace burolink {

namespace {

TEST(ExitQuestion, AnswersAndExitKeys) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    ExitAnswer result;
  };
  // A character key has its code in the first value. Keys without a character have 0 there and
  // their own code in the second, such as {0, 72} for up.
  const Key enter{13, 0};
  auto ch = [](char c) { return Key{static_cast<unsigned char>(c), 0}; };
  const std::vector<Case> cases = {
      {"enter on the preset N", {enter}, ExitAnswer::stay},
      {"y then enter", {ch('y'), enter}, ExitAnswer::end},
      {"Y then enter", {ch('Y'), enter}, ExitAnswer::end},
      {"n then enter", {ch('n'), enter}, ExitAnswer::stay},
      {"a blank then enter", {ch(' '), enter}, ExitAnswer::stay},
      {"a refused letter then enter", {ch('x'), enter}, ExitAnswer::stay},
      {"esc", {Key{27, 0}}, ExitAnswer::otherKey},
      {"y then esc", {ch('y'), Key{27, 0}}, ExitAnswer::otherKey},
      {"tab", {Key{9, 0}}, ExitAnswer::otherKey},
      {"shift+tab", {Key{0, 15}}, ExitAnswer::otherKey},
      {"up", {Key{0, 72}}, ExitAnswer::otherKey},
      {"down", {Key{0, 80}}, ExitAnswer::otherKey},
      {"page up", {Key{0, 73}}, ExitAnswer::otherKey},
      {"page down", {Key{0, 81}}, ExitAnswer::otherKey},
      {"f5", {Key{0, 63}}, ExitAnswer::otherKey},
      {"y then f10", {ch('y'), Key{0, 68}}, ExitAnswer::otherKey},
  };
  for (const Case& c : cases) {
    TestPlatform t;
    t.keys.whenScreenShows("Exit BUROLINK?");
    for (const Key& key : c.keys) t.keys.press(key);
    EXPECT_EQ(confirmExit(t.app), c.result) << c.name;
    // A key left over would mean that the question ended too early, for instance on the refused
    // letter instead of the Enter after it.
    EXPECT_TRUE(t.keys.empty()) << c.name;
  }
}

TEST(ExitQuestion, BoxAndAnswerCells) {
  TestPlatform t;
  t.keys.whenScreenShows("Exit BUROLINK?").type("y").enter();
  EXPECT_EQ(confirmExit(t.app), ExitAnswer::end);
  // The 22 cells run from column 28 to column 49, so the right edge here stands directly above the
  // corner checked at row 14. The typed Y falls on column 46.
  EXPECT_EQ(t.text(13, 28, 22), "\xB3  Exit BUROLINK? Y  \xB3");
  EXPECT_EQ(t.text(12, 28, 1), "\xDA");
  EXPECT_EQ(t.text(14, 49, 1), "\xD9");
  EXPECT_EQ(t.screen().cell(13, 31).attr, 0x70);
  EXPECT_EQ(t.screen().cell(13, 46).attr, 0x0F);  // the answer, bright on black
}

}  // namespace

}  // namespace burolink
