#pragma once
// The UUCP lock file of a serial device, as minicom, picocom and tio use it:
// "LCK..<name>" holding the owner's process id as ten ASCII digits and a
// newline, in the first writable lock directory.
#include <string>
#include <vector>

namespace burolink {

// The lock file this process holds on a device, given back when the lock
// goes away or is released. Move-only: one owner for one file.
class SerialLock {
 public:
  SerialLock() = default;
  ~SerialLock() { release(); }
  SerialLock(SerialLock&& other) noexcept;
  SerialLock& operator=(SerialLock&& other) noexcept;
  SerialLock(const SerialLock&) = delete;
  SerialLock& operator=(const SerialLock&) = delete;

  // Gives back what it holds, then locks devicePath. 0 when the lock is
  // taken, or when no lock directory is writable (the caller then relies on
  // flock alone); serialerror::portInUse when a live process holds it. A
  // lock left by a dead process, or one naming no process (empty, unreadable,
  // not a pid) that has not changed for a few seconds, is stale and removed
  // first; a stale one that cannot be removed leaves the port to flock alone.
  int acquire(const std::string& devicePath, const std::vector<std::string>& lockDirs);
  // Removes the lock file if it still names this process; safe to call twice.
  void release();
  // The lock file held; empty when none.
  const std::string& path() const { return path_; }
  // The process that holds the device when acquire found it in use; 0 when
  // its lock file names none.
  long holder() const { return holder_; }

 private:
  std::string path_;
  long holder_ = 0;
};

// "LCK..ttyACM0" for /dev/ttyACM0, "LCK..pts_3" for /dev/pts/3.
std::string lockNameOf(const std::string& devicePath);

// The process a lock file names, read and never changed: 0 when there is no
// such file, -1 when it names no process (empty, unreadable, not a pid).
long lockFileOwner(const std::string& lockPath);

}  // namespace burolink
