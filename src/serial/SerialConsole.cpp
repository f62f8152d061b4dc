/*
 * Decides whether a device is a system console by comparing it with each console name, first as a
 * path, then by real path and device number.
 */
#include "serial/SerialConsole.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace burolink {

namespace {

std::vector<std::string> consoleNames(const std::string& consoleListFile) {
  // Listed up front, so /dev/console is still checked when the list file cannot be read.
  std::vector<std::string> names{"console"};
  std::ifstream in(consoleListFile);
  std::string name;
  while (in >> name) names.push_back(name);
  return names;
}

bool sameDevice(const std::string& candidate, const std::string& resolvedPath, dev_t rdev) {
  char real[PATH_MAX];
  if (::realpath(candidate.c_str(), real) && resolvedPath == real) return true;
  struct stat st {};
  // The device number catches a second node for the same device under another path. Block devices
  // number separately, hence the character device test.
  return ::stat(candidate.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == rdev;
}

}  // namespace

bool isSystemConsole(const std::string& resolvedPath, dev_t rdev, const std::string& consoleListFile) {
  for (const std::string& name : consoleNames(consoleListFile)) {
    std::string candidate = name.front() == '/' ? name : "/dev/" + name;
    if (candidate == resolvedPath || sameDevice(candidate, resolvedPath, rdev)) return true;
  }
  return false;
}

}  // namespace burolink
