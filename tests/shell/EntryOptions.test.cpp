// The command line: which options choose what, and which are refused.
#include "shell/EntryOptions.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace burolink {

// A word after --journal or --postscript is taken as its value only if it fits: "--journal --dir
// d" keeps the count of 20, and "--postscript /FILE" leaves the file name empty and passes /FILE
// on to the program. Help and version win over the other actions wherever they stand, as in
// "--reprint --help" and "--version --journal".
TEST(EntryOptions, WordsChooseTheActionAndItsValues) {
  // The fields follow the order of the checks below. The 20 that recurs in the cases is the count
  // that holds when none is given, also for actions that have no use for it.
  struct Case {
    std::vector<std::string> words;
    EntryAction action;
    std::string directory;
    int journalCount;
    std::string postScriptFile;
    std::vector<std::string> programWords;
  } cases[] = {
      {{}, EntryAction::runProgram, "", 20, "", {}},
      {{"/FILE"}, EntryAction::runProgram, "", 20, "", {"/FILE"}},
      {{"--dir", "/srv/office", "\"/file\""}, EntryAction::runProgram, "/srv/office", 20, "", {"\"/file\""}},
      {{"--dir=/srv/office"}, EntryAction::runProgram, "/srv/office", 20, "", {}},
      {{"--journal"}, EntryAction::journal, "", 20, "", {}},
      {{"--journal", "5"}, EntryAction::journal, "", 5, "", {}},
      {{"--journal=0"}, EntryAction::journal, "", 0, "", {}},
      {{"--journal", "--dir", "d"}, EntryAction::journal, "d", 20, "", {}},
      {{"--reprint", "--dir", "d"}, EntryAction::reprint, "d", 20, "", {}},
      {{"--postscript"}, EntryAction::postScript, "", 20, "", {}},
      {{"--postscript", "old.rpt"}, EntryAction::postScript, "", 20, "old.rpt", {}},
      {{"--postscript", "/FILE"}, EntryAction::postScript, "", 20, "", {"/FILE"}},
      {{"--reprint", "--help"}, EntryAction::help, "", 20, "", {}},
      {{"--version", "--journal"}, EntryAction::version, "", 20, "", {}},
      {{"-h"}, EntryAction::help, "", 20, "", {}},
      {{"-V"}, EntryAction::version, "", 20, "", {}},
      {{"--journal", "-h"}, EntryAction::help, "", 20, "", {}},
      {{"--settings", "--dir", "d"}, EntryAction::settings, "d", 20, "", {}},
      {{"--list-ports"}, EntryAction::listPorts, "", 20, "", {}},
      {{"--journal", "5", "--wide"}, EntryAction::journal, "", 5, "", {}},
  };
  for (const Case& c : cases) {
    // Each case starts with new options, so a value that no word sets shows its default and not
    // what the case before left behind.
    EntryOptions options;
    std::string error;
    ASSERT_TRUE(parseEntryOptions(c.words, options, error)) << error;
    EXPECT_EQ(options.action, c.action) << testing::PrintToString(c.words);
    EXPECT_EQ(options.directory, c.directory) << testing::PrintToString(c.words);
    EXPECT_EQ(options.journalCount, c.journalCount) << testing::PrintToString(c.words);
    EXPECT_EQ(options.postScriptFile, c.postScriptFile) << testing::PrintToString(c.words);
    EXPECT_EQ(options.programWords, c.programWords) << testing::PrintToString(c.words);
    // The expected value is read from the words themselves, which spares the table a column. It
    // works because each accepted case with --wide also has --journal; without that the option is
    // refused.
    bool wide = std::find(c.words.begin(), c.words.end(), "--wide") != c.words.end();
    EXPECT_EQ(options.journalWide, wide) << testing::PrintToString(c.words);
  }
}

// The form of a bad value decides its message. In "--journal=ten" the value belongs to the option
// and is reported as a wrong number, while in "--journal abc" the word is not taken as a count and
// is left over as an unexpected argument. Short options cannot be joined, so -hV is unknown as a
// whole, and -v is not the same as -V.
TEST(EntryOptions, UnknownOptionsAndMissingValuesAreRefused) {
  struct Case {
    std::vector<std::string> words;
    std::string error;
  } cases[] = {
      {{"--verison"}, "unknown option '--verison'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--help=yes"}, "unknown option '--help=yes'"},
      {{"--dir"}, "option '--dir' needs a folder"},
      {{"--dir="}, "option '--dir' needs a folder"},
      {{"--journal=ten"}, "option '--journal' takes a number of calls, not 'ten'"},
      {{"--journal", "abc"}, "unexpected argument 'abc'"},
      {{"--reprint", "Credit.rpt"}, "unexpected argument 'Credit.rpt'"},
      {{"--postscript", "a.rpt", "b.rpt"}, "unexpected argument 'b.rpt'"},
      {{"-hV"}, "unknown option '-hV'"},
      {{"-v"}, "unknown option '-v'"},
      {{"--wide"}, "option '--wide' goes with '--journal'"},
      {{"--reprint", "--wide"}, "option '--wide' goes with '--journal'"},
      {{"--settings", "COM1"}, "unexpected argument 'COM1'"},
      {{"--list-ports=all"}, "unknown option '--list-ports=all'"},
  };
  for (const Case& c : cases) {
    EntryOptions options;
    std::string error;
    // After a refusal only the return value and the message are checked. Nothing here says what
    // the options hold then, so a caller should not count on them.
    EXPECT_FALSE(parseEntryOptions(c.words, options, error)) << testing::PrintToString(c.words);
    // The whole text must match, so a change of wording in the parser has to be made here too.
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace burolink
