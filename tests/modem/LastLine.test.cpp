/*
 * Feeds received text byte by byte into a LastLine and checks which line would be shown to the
 * operator. A line with readable text replaces the one before it, even while it is still arriving;
 * blank lines do not.
 */
#include "modem/LastLine.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/Primitives.h"

namespace burolink {

namespace {

using namespace std::string_literals;

TEST(LastLine, KeepsWhatAnOperatorCanRead) {
  struct Case {
    const char* name;
    std::string sent;
    std::string shown;
  };
  // Sixty letters have to exceed progressWidth for the cut to show.
  const std::string longLine(60, 'A');
  const Case cases[] = {
      {"nothing", "", ""},
      {"one ended line", "INVALID MEMBER NUMBER\r\n", "INVALID MEMBER NUMBER"},
      {"the last of several", "WELCOME\r\nINVALID CODE\r\n", "INVALID CODE"},
      {"empty lines after it do not hide it", "ACCESS DENIED\r\n\r\n   \r\n\f", "ACCESS DENIED"},
      {"a line under way wins", "WELCOME\r\nUSER ID?", "USER ID?"},
      {"outer blanks go, inner ones stay", "   TRY  AGAIN   \n", "TRY  AGAIN"},
      {"a tab is a blank", "CODE\tREFUSED\r", "CODE REFUSED"},
      {"control and high bytes are dropped", "NO\0 \x11SUCH\x1b \xb0USER\r\n"s, "NO SUCH USER"},
      {"cut to the progress row", longLine + "\r\n", std::string(progressWidth, 'A')},
      {"bare CR ends a line too", "FIRST\rSECOND\r", "SECOND"},
  };
  for (const Case& c : cases) {
    LastLine line;
    // The cast keeps a byte such as 0xb0 from turning negative where char is signed.
    for (char byte : c.sent) feedLastLine(line, static_cast<unsigned char>(byte));
    EXPECT_EQ(lastLineShown(line), c.shown) << c.name;
  }
}

}  // namespace

}  // namespace burolink
