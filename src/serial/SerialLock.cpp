#include "serial/SerialLock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "system/FileDescriptor.h"
#include "platform/Platform.h"

namespace burolink {

namespace {

constexpr long unknownOwner = -1;

// The owner's pid: ASCII (HDB) form, or the old four-byte binary form.
// unknownOwner when the file cannot be read or names no process.
long readLockOwner(const std::string& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!file.isOpen()) return errno == ENOENT ? 0 : unknownOwner;
  char text[64] = {};
  ssize_t n = ::read(file.get(), text, sizeof text - 1);
  file.reset();
  if (n == 4 && !std::isdigit(static_cast<unsigned char>(text[0])) && text[0] != ' ') {
    int binary = 0;
    std::memcpy(&binary, text, 4);
    return binary > 0 ? binary : unknownOwner;
  }
  if (n <= 0) return unknownOwner;
  char* end = nullptr;
  long pid = std::strtol(text, &end, 10);
  if (end == text || pid <= 0) return unknownOwner;
  return pid;
}

bool processAlive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

// How long a lock file that names no process may be one still being written.
constexpr long graceSeconds = 5;

// Changed within the grace period. A time far ahead counts as old, or a
// planted file dated in the future would block the port for good.
bool changedJustNow(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return false;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  long age = static_cast<long>(now.tv_sec - info.st_mtim.tv_sec);
  return age >= -graceSeconds && age <= graceSeconds;
}

// 0 when no live process holds the lock at path (a stale one is removed).
// A stale lock that cannot be removed (another user's in a sticky folder)
// is then passed over, and flock alone guards the port.
int checkExistingLock(const std::string& path, long& holder) {
  long owner = readLockOwner(path);
  if (owner == 0) return 0;  // no lock file
  if (owner == unknownOwner ? changedJustNow(path) : processAlive(owner)) {
    holder = owner == unknownOwner ? 0 : owner;
    return serialerror::portInUse;
  }
  ::unlink(path.c_str());
  return 0;
}

std::string lockText() {
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
  return text;
}

// A temporary file holding our pid in dir; empty when dir is not writable.
std::string writeTemporaryLock(const std::string& dir) {
  std::string name = dir + "/LTMP.XXXXXX";
  FileDescriptor file(::mkstemp(name.data()));
  if (!file.isOpen()) return {};
  std::string text = lockText();
  bool written = ::fchmod(file.get(), 0644) == 0 &&
                 ::write(file.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (file.close() != 0) written = false;
  if (!written) {
    ::unlink(name.c_str());
    return {};
  }
  return name;
}

// Puts the lock in place atomically: the file appears complete or not at all.
// 0 on success, EEXIST when another lock is there, another errno otherwise.
int placeLock(const std::string& temporary, const std::string& path) {
  int result = ::link(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
  ::unlink(temporary.c_str());
  return result;
}

}  // namespace

long lockFileOwner(const std::string& lockPath) { return readLockOwner(lockPath); }

std::string lockNameOf(const std::string& devicePath) {
  std::string name = devicePath;
  if (name.rfind("/dev/", 0) == 0) {
    name = name.substr(5);
  } else {
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
  }
  for (char& c : name)
    if (c == '/') c = '_';
  return "LCK.." + name;
}

SerialLock::SerialLock(SerialLock&& other) noexcept : path_(std::move(other.path_)) {
  other.path_.clear();
}

SerialLock& SerialLock::operator=(SerialLock&& other) noexcept {
  if (this != &other) {
    release();
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

int SerialLock::acquire(const std::string& devicePath, const std::vector<std::string>& lockDirs) {
  release();
  holder_ = 0;
  std::string name = lockNameOf(devicePath);
  // A lock in any of the directories counts, also one we cannot write to.
  for (const std::string& dir : lockDirs)
    if (int error = checkExistingLock(dir + "/" + name, holder_)) return error;
  for (const std::string& dir : lockDirs) {
    std::string path = dir + "/" + name;
    for (int attempt = 0; attempt < 3; ++attempt) {
      std::string temporary = writeTemporaryLock(dir);
      if (temporary.empty()) break;  // not writable: try the next directory
      int result = placeLock(temporary, path);
      if (result == 0) {
        path_ = path;
        return 0;
      }
      if (result != EEXIST) break;
      // Someone locked it between our check and our link.
      if (int error = checkExistingLock(path, holder_)) return error;
    }
  }
  return 0;
}

void SerialLock::release() {
  if (path_.empty()) return;
  if (readLockOwner(path_) == static_cast<long>(::getpid())) ::unlink(path_.c_str());
  path_.clear();
}

}  // namespace burolink
