/*
 * Turns the argument list into one action with its settings, and separately picks the data folder.
 * Parsing is a single pass that splits each option at its equals sign, may consume the following
 * word as a value, and collects the remaining words for the program. Checks that depend on the
 * final action wait until the pass is over, so the order of options does not matter to them.
 * Folder resolution takes the parsed directory text and falls back to the environment, then to the
 * current folder.
 */
#include "shell/EntryOptions.h"

#include <cstdlib>

#include "system/Files.h"
#include "system/Settings.h"

namespace burolink {

namespace {

// The limit of six digits keeps the later atoi within int: 999999 is the largest count accepted.
// Signs and blanks fail too.
bool allDigits(const std::string& word) {
  if (word.empty() || word.size() > 6) return false;
  for (char ch : word) {
    if (ch < '0' || ch > '9') return false;
  }
  return true;
}

// Quotes are dropped and ASCII letters raised before comparing, so "/file" matches with or without
// quotes around it.
bool isFileWord(const std::string& word) {
  std::string upper;
  for (char ch : word) {
    if (ch == '"') continue;
    upper += ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
  }
  return upper == "/FILE";
}

// A lone "-" is too short to be an option and goes on as a program word.
bool isOption(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

// "--name=value" gives the value; "--name" alone gives none.
void splitOption(const std::string& word, std::string& name, std::string& value, bool& hasValue) {
  // Only the first equals sign splits: "--dir=a=b" gives the value "a=b".
  std::size_t equals = word.find('=');
  hasValue = equals != std::string::npos;
  name = hasValue ? word.substr(0, equals) : word;
  value = hasValue ? word.substr(equals + 1) : std::string();
}

}  // namespace

bool parseEntryOptions(const std::vector<std::string>& arguments, EntryOptions& options,
                       std::string& error) {
  options = EntryOptions{};
  auto setAction = [&](EntryAction action) {
    // --help and --version answer whatever else was asked.
    if (options.action == EntryAction::help || options.action == EntryAction::version) return;
    options.action = action;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    // "--" is merely skipped; options after it are still parsed as options.
    if (!isOption(word) || word == "--") {
      if (word != "--") options.programWords.push_back(word);
      continue;
    }
    std::string name, value;
    bool hasValue = false;
    splitOption(word, name, value, hasValue);
    bool nextIsValue = i + 1 < arguments.size() && !isOption(arguments[i + 1]);
    if ((name == "--help" || name == "-h") && !hasValue) {
      // Set directly because setAction would not let help replace an earlier version request. The
      // loop goes on, so a later unknown option still fails the parse.
      options.action = EntryAction::help;
    } else if ((name == "--version" || name == "-V") && !hasValue) {
      if (options.action != EntryAction::help) options.action = EntryAction::version;
    } else if (name == "--dir") {
      if (!hasValue) {
        if (i + 1 >= arguments.size()) {
          error = "option '--dir' needs a folder";
          return false;
        }
        // Takes the next word even if it begins with a dash, unlike the optional values below.
        value = arguments[++i];
      }
      if (value.empty()) {
        error = "option '--dir' needs a folder";
        return false;
      }
      options.directory = value;
    } else if (name == "--journal") {
      // A next word that is not a number is left in place: "--journal abc" files "abc" as a
      // program word, which the check after the loop refuses, while "--journal=abc" fails here.
      if (!hasValue && nextIsValue && allDigits(arguments[i + 1])) value = arguments[++i], hasValue = true;
      if (hasValue) {
        if (!allDigits(value)) {
          error = "option '--journal' takes a number of calls, not '" + value + "'";
          return false;
        }
        options.journalCount = std::atoi(value.c_str());
      }
      setAction(EntryAction::journal);
    } else if (name == "--wide" && !hasValue) {
      options.journalWide = true;
    } else if (name == "--reprint" && !hasValue) {
      setAction(EntryAction::reprint);
    } else if (name == "--settings" && !hasValue) {
      setAction(EntryAction::settings);
    } else if (name == "--list-ports" && !hasValue) {
      setAction(EntryAction::listPorts);
    } else if (name == "--postscript") {
      // The optional file is the next word, unless it is the program's own "/FILE".
      if (!hasValue && nextIsValue && !isFileWord(arguments[i + 1])) value = arguments[++i];
      options.postScriptFile = value;
      setAction(EntryAction::postScript);
    } else {
      error = "unknown option '" + word + "'";
      return false;
    }
  }
  // The commands that print and end have no use for the full screen's
  // words: anything but "/FILE" there is a mistyped value ("--journal abc").
  bool answers = options.action == EntryAction::help || options.action == EntryAction::version;
  bool command = options.action != EntryAction::runProgram && !answers;
  // Tested after the loop so that "--wide --journal" works as well as the reverse.
  if (options.journalWide && options.action != EntryAction::journal && !answers) {
    error = "option '--wide' goes with '--journal'";
    return false;
  }
  for (const std::string& word : options.programWords) {
    if (!command || isFileWord(word)) continue;
    error = "unexpected argument '" + word + "'";
    return false;
  }
  return true;
}

std::string programWordsText(const EntryOptions& options) {
  std::string text;
  for (const std::string& word : options.programWords) {
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

bool resolveDataFolder(const std::string& directoryOption, std::string& folder,
                       std::string& problem) {
  std::string asked = directoryOption;
  if (asked.empty()) {
    const char* value = setting("BUROLINK_DIR");
    // A variable set to nothing counts as unset.
    if (value && *value) asked = value;
  }
  if (asked.empty()) asked = ".";
  int error = files::resolveFolder(asked, folder);
  if (error == 0) return true;
  problem = "data folder " + asked + ": " + files::errorText(error);
  return false;
}

}  // namespace burolink
