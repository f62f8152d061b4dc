/*
 * Runs confirmExit on scripted keys and checks the code it returns and the cells of the box it
 * draws. The keys are queued before the call, because confirmExit takes them while it runs. Enter
 * gives 1 for Y and 0 for N or a refused letter, and the keys that leave the box early give NO.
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
    int result;
  };
  // The second number counts when the first is 0: {0, 72} is the up arrow.
  const Key enter{13, 0};
  auto ch = [](char c) { return Key{static_cast<unsigned char>(c), 0}; };
  const std::vector<Case> cases = {
      {"enter on the preset N", {enter}, 0},
      {"y then enter", {ch('y'), enter}, 1},
      {"Y then enter", {ch('Y'), enter}, 1},
      {"n then enter", {ch('n'), enter}, 0},
      {"a blank then enter", {ch(' '), enter}, 0},
      {"a refused letter then enter", {ch('x'), enter}, 0},
      {"esc", {Key{27, 0}}, NO},
      {"y then esc", {ch('y'), Key{27, 0}}, NO},
      {"tab", {Key{9, 0}}, NO},
      {"shift+tab", {Key{0, 15}}, NO},
      {"up", {Key{0, 72}}, NO},
      {"down", {Key{0, 80}}, NO},
      {"page up", {Key{0, 73}}, NO},
      {"page down", {Key{0, 81}}, NO},
      {"f5", {Key{0, 63}}, NO},
      {"y then f10", {ch('y'), Key{0, 68}}, NO},
  };
  for (const Case& c : cases) {
    TestPlatform t;
    t.keys.whenScreenShows("Exit BUROLINK?");
    for (const Key& key : c.keys) t.keys.press(key);
    EXPECT_EQ(confirmExit(t.app), c.result) << c.name;
    // An empty queue shows that a refused letter did not end the question before its Enter.
    EXPECT_TRUE(t.keys.empty()) << c.name;
  }
}

TEST(ExitQuestion, BoxAndAnswerCells) {
  TestPlatform t;
  t.keys.whenScreenShows("Exit BUROLINK?").type("y").enter();
  EXPECT_EQ(confirmExit(t.app), 1);
  // The box starts at column 28, so the text starts at 31 and the answer, 15 cells further, stands
  // at 46.
  EXPECT_EQ(t.text(13, 28, 22), "\xB3  Exit BUROLINK? Y  \xB3");
  EXPECT_EQ(t.text(12, 28, 1), "\xDA");
  EXPECT_EQ(t.text(14, 49, 1), "\xD9");
  EXPECT_EQ(t.screen().cell(13, 31).attr, 0x70);
  EXPECT_EQ(t.screen().cell(13, 46).attr, 0x0F);  // the answer, bright on black
}

}  // namespace

}  // namespace burolink
