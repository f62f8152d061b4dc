/*
 * Sends text to syslog over a connection held for the object's lifetime, and looks up login names
 * in the user database.
 */
#include "system/SystemLog.h"

#include <pwd.h>
#include <syslog.h>
#include <unistd.h>

#include <vector>

namespace burolink {

LinuxSystemLog::LinuxSystemLog() { openlog("burolink", LOG_PID | LOG_NDELAY, LOG_USER); }

LinuxSystemLog::~LinuxSystemLog() { closelog(); }

// The fixed "%s" keeps percent signs in the text from being read as conversions.
void LinuxSystemLog::record(const std::string& text) { syslog(LOG_INFO, "%s", text.c_str()); }

std::string loginName() { return loginNameOf(geteuid()); }

std::string loginNameOf(unsigned uid) {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when there is no fixed limit.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
    return found->pw_name;
  }
  return std::to_string(uid);
}

}  // namespace burolink
