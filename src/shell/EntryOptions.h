#pragma once
// The command line of the program: the options an administrator types, and
// the words that go on to the program itself ("/FILE").
#include <string>
#include <vector>

namespace burolink {

enum class EntryAction { runProgram, help, version, journal, reprint, postScript, settings, listPorts };

struct EntryOptions {
  EntryAction action = EntryAction::runProgram;
  std::string directory;      // --dir, empty when not given
  int journalCount = 20;      // --journal N
  bool journalWide = false;   // --wide: every column of the journal, uncut
  std::string postScriptFile; // --postscript FILE, empty for "Credit.rpt"
  std::vector<std::string> programWords;
};

// The data folder as a whole path: --dir, else BUROLINK_DIR, else the
// current folder. False with `problem` set when it cannot be used.
bool resolveDataFolder(const std::string& directoryOption, std::string& folder,
                       std::string& problem);

// The words for the program itself ("/FILE"), one space between them.
std::string programWordsText(const EntryOptions& options);

// False with `error` set for an option the program does not know or one
// without the value it needs.
bool parseEntryOptions(const std::vector<std::string>& arguments, EntryOptions& options,
                       std::string& error);

}  // namespace burolink
