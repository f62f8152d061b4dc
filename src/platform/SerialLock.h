#pragma once
// The UUCP lock file of a serial device, as minicom, picocom and tio use it:
// "LCK..<name>" holding the owner's process id as ten ASCII digits and a
// newline, in the first writable lock directory.
#include <string>
#include <vector>

namespace burolink {

struct SerialLock {
  std::string path;  // the lock file this process holds; empty when none
};

// "LCK..ttyACM0" for /dev/ttyACM0, "LCK..pts_3" for /dev/pts/3.
std::string lockNameOf(const std::string& devicePath);

// 0 when the lock is taken, or when no lock directory is writable (the
// caller then relies on flock alone); serialerror::portInUse when a live
// process holds it. A lock left by a dead process is removed first.
int acquireSerialLock(SerialLock& lock, const std::string& devicePath,
                      const std::vector<std::string>& lockDirs);

// Removes the lock file if it still names this process; safe to call twice.
void releaseSerialLock(SerialLock& lock);

}  // namespace burolink
