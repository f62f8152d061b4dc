#pragma once
// The system's own log on Linux: syslog, which journald keeps.
#include <string>

#include "platform/Platform.h"

namespace burolink {

// syslog(3) with the ident "burolink", facility user, level info.
class LinuxSystemLog : public SystemLog {
 public:
  LinuxSystemLog();
  ~LinuxSystemLog() override;
  LinuxSystemLog(const LinuxSystemLog&) = delete;
  LinuxSystemLog& operator=(const LinuxSystemLog&) = delete;
  void record(const std::string& text) override;
};

// The login name of the process's user; the number when it has no name.
std::string loginName();
// The same for any user number.
std::string loginNameOf(unsigned uid);

}  // namespace burolink
