#pragma once
// The words of `burolink pull`.
#include <string>
#include <vector>

#include "inquiry/ReportType.h"
#include "request/BureauRun.h"

namespace burolink {

struct PullRequest {
  BureauChoice bureau = BureauChoice::allListed;
  ReportType reportType = ReportType::standard;
  std::string applicant;      // a path, or "-" for standard input
  bool captureWord = false;   // --file, as "/FILE" on the screen
  std::string output;         // empty: none; "-": standard output
  int dialTries = 3;          // 0: until stopped
  std::string directory;      // --dir
  bool help = false;          // --help: the usage, nothing else
};

extern const char* const pullUsage;

// Whether the command line asks for `pull` (after --dir, if given).
bool isPullCommand(const std::vector<std::string>& arguments);
// The words of the command line; false with `error` for a word or value it
// does not know or a missing --bureau, --type or --applicant.
bool parsePullOptions(const std::vector<std::string>& arguments, PullRequest& request,
                      std::string& error);

}  // namespace burolink
