/*
 * Converts one report into a PostScript job and streams it to standard output. The report is the
 * file named by the caller or, without a name, the one reportToReprint picks in the data folder.
 * convertReport passes the job on piece by piece through emitToStandardOutput, with a
 * StandardOutput as the context that remembers a failed write.
 */
#include "shell/PostScriptCommand.h"

#include <cerrno>
#include <cstdio>

#include "print/PostScript.h"
#include "print/Reprint.h"
#include "system/Files.h"
#include "system/LinuxClock.h"

namespace burolink {

namespace {

struct StandardOutput {
  int error = 0;
};

void emitToStandardOutput(void* context, const char* data, std::size_t length) {
  auto& out = *static_cast<StandardOutput*>(context);
  // The first failure is kept and later pieces are dropped, so no bytes follow a gap. EIO stands
  // in when errno is 0, because an error of 0 would read as success.
  if (out.error == 0 && std::fwrite(data, 1, length, stdout) != length) out.error = errno ? errno : EIO;
}

}  // namespace

int writePostScript(const std::string& folder, const std::string& file) {
  // A file named on the command line is taken as the shell gave it; the
  // default is the report of the data folder.
  std::string directory = file.empty() ? folder : ".";
  std::string name = file;
  if (name.empty()) {
    std::string problem;
    name = reportToReprint(folder, problem);
    // An empty name means there is no report to convert, and problem then holds the reason.
    if (name.empty()) {
      std::fprintf(stderr, "burolink: %s\n", problem.c_str());
      return 1;
    }
  }
  files::InputFile input;
  int error = file.empty() ? input.openExact(directory, name) : input.open(directory, name);
  std::string path = files::pathIn(directory, name);
  // On standard error: standard output is the job alone.
  if (error == 0) std::fprintf(stderr, "burolink: PostScript job of %s\n", path.c_str());
  if (error != 0) {
    std::fprintf(stderr, "burolink: %s: %s\n", path.c_str(), files::errorText(error).c_str());
    return 1;
  }
  LinuxClock clock;
  StandardOutput out;
  int result = convertReport(input, emitToStandardOutput, &out, out.error, clock.dateText(),
                             clock.timeText());
  if (std::fflush(stdout) != 0 && result == 0) result = errno ? errno : EIO;
  if (result == 0) return 0;
  if (out.error != 0) {
    std::fprintf(stderr, "burolink: standard output: %s\n", files::errorText(out.error).c_str());
  } else {
    std::fprintf(stderr, "burolink: %s: cannot be read to its end\n", path.c_str());
  }
  return 1;
}

}  // namespace burolink
