/*
 * Builds the words an operator reads when a port cannot be used, and looks up the facts behind
 * them. flockHolder gets a process id from /proc/locks, and inUseText words such an id, taking 0
 * as nobody named. A lookup that fails yields an empty string or 0, so the message only loses a
 * detail.
 */
#include "serial/PortFailure.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace burolink {

namespace {

std::string processName(long pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// The effective group is tested apart because getgroups need not include it. If the second
// getgroups fails, count is -1, the loop is skipped and the answer is false.
bool inGroup(gid_t group) {
  if (getegid() == group) return true;
  int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  count = getgroups(count, groups.data());
  for (int i = 0; i < count; ++i) {
    if (groups[static_cast<std::size_t>(i)] == group) return true;
  }
  return false;
}

}  // namespace

const char* const carrierLowReason = "the modem reports no carrier (DCD) while data arrives: check its cable";

std::string portFailureText(int port, const std::string& device, const std::string& reason) {
  return "COM" + std::to_string(port) + " = " + device + ": " + reason;
}

std::string portAbsentText(int port) {
  std::string n = std::to_string(port);
  return "COM" + n + " is set to none (BUROLINK_COM" + n + ")";
}

std::string groupFix(const std::string& devicePath) {
  struct stat info {};
  if (::stat(devicePath.c_str(), &info) != 0) return "";
  if ((info.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP) || inGroup(info.st_gid)) return "";
  std::vector<char> buffer(16384);
  group entry{};
  group* found = nullptr;
  // gr_name points into buffer, so the text is built while buffer still lives. An entry too large
  // for buffer makes the call fail, and the hint is dropped.
  if (getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return "";
  return std::string(" (add the user to group ") + found->gr_name + ")";
}

std::string inUseText(long pid) {
  if (pid <= 0) return "in use: held by another program";  // no word split at 16 bytes: lintian spell-checks the pieces the compiler stores
  std::string text = "in use by process " + std::to_string(pid);
  std::string name = processName(pid);
  if (!name.empty()) text += " (" + name + ")";
  return text;
}

long flockHolder(dev_t device, ino_t inode) {
  // "1: FLOCK  ADVISORY  WRITE 1234 00:05:87 0 EOF"
  std::ifstream locks("/proc/locks");
  std::string line;
  char wanted[64];
  // Written as /proc/locks writes it, since the match is on text: hex device numbers of at least
  // two digits, then the decimal inode. Major 0, minor 26, inode 87 gives 00:1a:87.
  std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", major(device), minor(device),
                static_cast<unsigned long long>(inode));
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, place;
    long pid = 0;
    if (!(fields >> number >> kind)) continue;
    if (kind == "->") continue;  // a waiter, listed under the holder
    if (!(fields >> mode >> access >> pid >> place)) continue;
    if (kind == "FLOCK" && place == wanted && pid > 0) return pid;
  }
  return 0;
}

}  // namespace burolink
