/*
 * Reads the words of the command line into a PullRequest in one pass. isPullCommand first tells
 * whether the words ask for this command at all; parsePullOptions then starts from the defaults,
 * fills the request word by word and stops at the first word or value it cannot take. What must be
 * given is checked only after the last word, so the options may come in any order.
 */
#include "shell/PullOptions.h"

#include <cstdlib>
#include <cstring>

namespace burolink {

const char* const pullUsage =
    "Usage: burolink pull --bureau equifax|transunion|trw|all --type 1|2|3|4\n"
    "                     --applicant FILE.json|- [--file] [--output FILE|-]\n"
    "                     [--tries N] [--dir DIR]\n";

namespace {

struct BureauWord {
  const char* word;
  BureauChoice choice;
};

constexpr BureauWord bureauWords[] = {
    {"equifax", BureauChoice::equifax},
    {"transunion", BureauChoice::transUnion},
    {"trw", BureauChoice::trw},
    {"all", BureauChoice::allListed},
};

// At most three digits, so the result is 0 to 999 and atoi cannot overflow: "007" gives 7, while
// "-1", "+5" and "1000" are refused. `value` keeps what it had on a refusal.
bool smallNumber(const std::string& word, int& value) {
  if (word.empty() || word.size() > 3) return false;
  for (char ch : word) {
    if (ch < '0' || ch > '9') return false;
  }
  value = std::atoi(word.c_str());
  return true;
}

// "--name=value", or "--name" and the next word.
bool takeValue(const std::vector<std::string>& arguments, std::size_t& i, const std::string& name,
               std::string& value, std::string& error) {
  const std::string& word = arguments[i];
  // The caller has matched the name with optionIs, so "--type=2" gives "2". "--type=" gives an
  // empty value and is refused below, without trying the next word.
  if (word.size() > name.size() && word[name.size()] == '=') {
    value = word.substr(name.size() + 1);
  } else if (i + 1 < arguments.size()) {
    // Moving the caller's index keeps its loop from reading the value again as an option.
    value = arguments[++i];
  } else {
    value.clear();
  }
  if (!value.empty()) return true;
  error = "option '" + name + "' needs a value";
  return false;
}

// The character after the name must end the word or be "=", so "--directory" does not pass for
// "--dir".
bool optionIs(const std::string& word, const char* name) {
  std::size_t length = std::strlen(name);
  return word.compare(0, length, name) == 0 && (word.size() == length || word[length] == '=');
}

// How a call ended, for the exit status, from the trace its journal line was
// written from. `expectedKept`: where a whole report should be.
}  // namespace

bool isPullCommand(const std::vector<std::string>& arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--dir") {
      // The folder's name is stepped over, so in "--dir pull" the word is a folder and not the
      // command.
      ++i;
      continue;
    }
    if (optionIs(arguments[i], "--dir")) continue;
    return arguments[i] == "pull";
  }
  return false;
}

bool parsePullOptions(const std::vector<std::string>& arguments, PullRequest& request,
                      std::string& error) {
  request = PullRequest{};
  bool bureauGiven = false;
  bool typeGiven = false;
  bool pullSeen = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    std::string value;
    // Just the first "pull" is the command word; a second one ends up as an unknown argument.
    if (!pullSeen && word == "pull") {
      pullSeen = true;
    } else if (optionIs(word, "--dir")) {
      if (!takeValue(arguments, i, "--dir", request.directory, error)) return false;
    } else if (optionIs(word, "--bureau")) {
      if (!takeValue(arguments, i, "--bureau", value, error)) return false;
      // Cleared for each --bureau, so that a later unknown name is refused even after a good one.
      bureauGiven = false;
      for (const BureauWord& known : bureauWords) {
        if (value == known.word) request.bureau = known.choice, bureauGiven = true;
      }
      if (!bureauGiven) {
        error = "--bureau takes equifax, transunion, trw or all, not '" + value + "'";
        return false;
      }
    } else if (optionIs(word, "--type")) {
      if (!takeValue(arguments, i, "--type", value, error)) return false;
      int type = 0;
      // The range is checked before the cast below, so no number outside 1 to 4 becomes a
      // ReportType.
      if (!smallNumber(value, type) || type < 1 || type > 4) {
        error = "--type takes 1, 2, 3 or 4, not '" + value + "'";
        return false;
      }
      request.reportType = static_cast<ReportType>(type);
      typeGiven = true;
    } else if (optionIs(word, "--applicant")) {
      if (!takeValue(arguments, i, "--applicant", request.applicant, error)) return false;
    } else if (optionIs(word, "--output")) {
      if (!takeValue(arguments, i, "--output", request.output, error)) return false;
    } else if (optionIs(word, "--tries")) {
      if (!takeValue(arguments, i, "--tries", value, error)) return false;
      if (!smallNumber(value, request.dialTries)) {
        error = "--tries takes a number of dial tries, not '" + value + "'";
        return false;
      }
    } else if (word == "--file") {
      request.captureWord = true;
    } else if (word == "--help") {
      request.help = true;
    } else {
      error = "pull: unknown argument '" + word + "'";
      return false;
    }
  }
  // Help needs no other option, but an unknown word before or after it has already failed above.
  if (request.help) return true;
  if (!bureauGiven) error = "pull needs --bureau";
  else if (!typeGiven) error = "pull needs --type";
  else if (request.applicant.empty()) error = "pull needs --applicant";
  // `error` is not cleared in this function, so the caller must pass it in empty.
  return error.empty();
}

}  // namespace burolink
