#pragma once
// A shell command run to its end, with what it wrote to standard output.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace burolink {

struct CommandResult {
  int status = -1;  // the exit status, -1 when it did not exit
  std::string output;
};

inline CommandResult runCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  int raw = ::pclose(pipe);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

}  // namespace burolink
