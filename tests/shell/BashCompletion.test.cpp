// The bash completion the package installs, run in bash on the words typed.
#include <gtest/gtest.h>

#include <string>

#include "support/RunCommand.h"
#include "support/TestPlatform.h"

namespace burolink {

namespace {

const std::string script = std::string(BUROLINK_SOURCE_DIR) + "/contrib/burolink.bash-completion";

// What the completion offers for the words, the last being completed, in
// `folder`: one offer a line, sorted.
std::string offered(const TempDir& folder, const std::string& words) {
  folder.write("complete.sh", "source '" + script + "'\nCOMP_WORDS=(" + words +
                                  ")\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n_burolink\n"
                                  "for offer in \"${COMPREPLY[@]}\"; do echo \"$offer\"; done | LC_ALL=C sort\n");
  return runCommand("cd '" + folder.path() + "' && bash complete.sh 2>&1").output;
}

}  // namespace

TEST(BashCompletion, OffersTheOptionsTheirFoldersAndFilesAndTheFileWord) {
  if (runCommand("command -v bash >/dev/null").status != 0) GTEST_SKIP() << "no bash";
  TempDir dir;
  ASSERT_EQ(runCommand("mkdir '" + dir.file("office") + "' && touch '" + dir.file("old.rpt") + "'").status, 0);
  // The script itself is a plain file in the folder too.
  struct Case {
    std::string words;
    std::string expected;
  } cases[] = {
      {"burolink --", "--dir\n--help\n--journal\n--list-ports\n--postscript\n--reprint\n--settings\n--version\n--wide\n"},
      {"burolink -", "--dir\n--help\n--journal\n--list-ports\n--postscript\n--reprint\n--settings\n--version\n--wide\n"
                     "-V\n-h\n"},
      {"burolink --li", "--list-ports\n"},
      {"burolink --journal 5 --w", "--wide\n"},
      {"burolink --dir o", "office\n"},
      {"burolink --dir = o", "office\n"},
      {"burolink --dir=o", "--dir=office\n"},
      {"burolink --postscript ol", "old.rpt\n"},
      {"burolink --postscript c", "complete.sh\n"},
      {"burolink /f", ""},
      {"burolink /F", "/FILE\n"},
      {"burolink --journal ''", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(offered(dir, c.words), c.expected) << c.words;
}

}  // namespace burolink
