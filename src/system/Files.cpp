#include "system/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "system/SystemLog.h"

namespace burolink {

namespace files {

std::string pathIn(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory == ".") return name;
  return directory + "/" + name;
}

std::string findName(const std::string& directory, const std::string& name) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return {};
  std::string found;
  while (dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, name.c_str()) == 0) {
      found = entry->d_name;
      if (found == name) break;  // the exact spelling wins over another case
    }
  }
  closedir(dir);
  return found;
}

bool exists(const std::string& directory, const std::string& name) {
  return !findName(directory, name).empty();
}

void removeAll(const std::string& directory, const std::string& name) {
  for (std::string found = findName(directory, name); !found.empty();
       found = findName(directory, name)) {
    if (unlink(pathIn(directory, found).c_str()) != 0) return;
  }
}

std::string errorText(int error) {
  if (error == notARegularFile) return "Not a regular file";
  if (error == changedOnDisk) return "Changed since it was loaded";
  if (error == lockHeld) return "Locked by another save";
  return std::strerror(error);
}

namespace {

// Opens a file to read, following links, but takes only a regular file:
// O_NONBLOCK so that a FIFO planted under the name never holds the open.
enum class NameMatch { anyCase, exact };

int openRegular(const std::string& directory, const std::string& name,
                NameMatch match = NameMatch::anyCase) {
  std::string found = match == NameMatch::anyCase ? findName(directory, name) : std::string();
  int fd = ::open(pathIn(directory, found.empty() ? name : found).c_str(),
                  O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info{};
  int error = 0;
  if (fstat(fd, &info) != 0) {
    error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(info.st_mode)) {
    error = notARegularFile;
  }
  if (error == 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (error == 0) return fd;
  ::close(fd);
  errno = error;
  return -1;
}

// A file of ours left behind by a run that was cut short: regular, ours and
// not linked elsewhere. Only such a file may be removed to make room.
bool isOwnLeftover(const std::string& path) {
  struct stat info{};
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
         info.st_nlink == 1;
}

// A new file is its owner's alone; in a folder with the set-group-ID bit (an
// office sharing one set-up among its operators' logins) the folder's group
// may read and write it too. Never others, whatever the umask. 0 or an errno
// value.
int giveCreationMode(int fd, const std::string& directory) {
  struct stat folder {};
  if (stat(directory.empty() ? "." : directory.c_str(), &folder) == 0 && (folder.st_mode & S_ISGID)) {
    if (fchown(fd, static_cast<uid_t>(-1), folder.st_gid) == 0 && fchmod(fd, 0660) == 0) return 0;
  }
  return fchmod(fd, 0600) == 0 ? 0 : errno;
}

// A file made new at the path, exclusively and never through a link, mode
// 0600 from its creation, then the folder's creation mode. -1 with errno
// set (EEXIST: the name is taken).
int openNewFile(const std::string& directory, const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  // The umask may have taken the owner's write bit.
  int error = giveCreationMode(fd, directory);
  if (error == 0) return fd;
  ::close(fd);
  ::unlink(path.c_str());
  errno = error;
  return -1;
}

// Creates the file new and exclusive: never through a link, never into what
// another user put there, mode 0600 from its creation (then the folder's
// creation mode). -1 with errno set.
int createOwnFile(const std::string& directory, const std::string& path) {
  for (int attempt = 0;; ++attempt) {
    int fd = openNewFile(directory, path);
    if (fd >= 0) return fd;
    if (errno != EEXIST || attempt > 0 || !isOwnLeftover(path)) return -1;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      errno = EEXIST;
      return -1;
    }
  }
}

}  // namespace

int readPrefix(const std::string& directory, const std::string& name, char* buffer,
               std::size_t capacity, std::size_t& got) {
  got = 0;
  int fd = openRegular(directory, name);
  if (fd < 0) return errno;
  int result = 0;
  while (got < capacity) {
    ssize_t n = ::read(fd, buffer + got, capacity - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      result = errno;
      break;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return result;
}

static int writeAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return 0;
}

int replaceAtomically(const std::string& directory, const std::string& name, const char* data,
                      std::size_t length) {
  Replacement replacement;
  return replaceChecked(directory, name, data, length, replacement);
}

OutputFile::~OutputFile() { close(); }

int OutputFile::create(const std::string& directory, const std::string& name) {
  close();
  firstError_ = 0;
  fd_ = createOwnFile(directory, pathIn(directory, name));
  if (fd_ < 0) {
    firstError_ = errno;
    return firstError_;
  }
  return 0;
}

// A write to a file that remembers its first failure for the caller.
static int writeKeepingError(int fd, int& firstError, const char* data, std::size_t length) {
  if (fd < 0) return firstError ? firstError : EBADF;
  int result = writeAll(fd, data, length);
  if (result != 0 && firstError == 0) firstError = result;
  return result;
}

int OutputFile::write(const char* data, std::size_t length) {
  return writeKeepingError(fd_, firstError_, data, length);
}

int OutputFile::close() {
  if (fd_ < 0) return 0;
  int result = ::close(fd_) == 0 ? 0 : errno;
  fd_ = -1;
  if (result != 0 && firstError_ == 0) firstError_ = result;
  return result;
}

namespace {

// A file in the folder with no name, or one whose name is gone at once.
int openScratch() {
  const char* folder = std::getenv("TMPDIR");
  std::string dir = folder && *folder ? folder : "/tmp";
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string path = dir + "/burolink-spool-XXXXXX";
  fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(path.c_str());
  return fd;
}

}  // namespace

SpoolFile::~SpoolFile() { clear(); }

void SpoolFile::append(const char* data, std::size_t length) {
  if (length == 0) return;
  size_ += length;
  if (!fileFailed_ && fd_ < 0 && memory_.empty()) {
    fd_ = openScratch();
    if (fd_ < 0) fileFailed_ = true;
  }
  if (fd_ >= 0 && writeAll(fd_, data, length) != 0) {
    // A full scratch folder: what it holds moves to memory, and the rest follows.
    fileFailed_ = true;
    std::size_t held = size_ - length;
    memory_.resize(held);
    std::size_t got = 0;
    while (got < held) {
      ssize_t n = ::pread(fd_, memory_.data() + got, held - got, static_cast<off_t>(got));
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    memory_.resize(got);
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ < 0) memory_.append(data, length);
}

int SpoolFile::copyTo(OutputFile& file) {
  return copyWith([&file](const char* data, std::size_t length) { return file.write(data, length); });
}

int SpoolFile::copyTo(CaptureFile& file) {
  return copyWith([&file](const char* data, std::size_t length) { return file.write(data, length); });
}

int SpoolFile::copyWith(const std::function<int(const char* data, std::size_t length)>& write) {
  if (fd_ < 0) return write(memory_.data(), memory_.size());
  char buffer[65536];
  off_t at = 0;
  for (;;) {
    ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    at += n;
    int result = write(buffer, static_cast<std::size_t>(n));
    if (result != 0) return result;
  }
}

void SpoolFile::clear() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  fileFailed_ = false;
  std::string().swap(memory_);
  size_ = 0;
}

int resolveFolder(const std::string& folder, std::string& absolute) {
  char* resolved = realpath(folder.empty() ? "." : folder.c_str(), nullptr);
  if (!resolved) return errno;
  absolute = resolved;
  std::free(resolved);
  struct stat status {};
  if (stat(absolute.c_str(), &status) != 0) return errno;
  return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

namespace {
int createWithMode(const std::string& directory, const std::string& name);
}  // namespace

int appendRecord(const std::string& directory, const std::string& name, const std::string& text) {
  // Opened for each record, so a file that logrotate moved away is never
  // written again after the move.
  const std::string path = pathIn(directory, name);
  const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(path.c_str(), flags);
  if (fd < 0 && errno == ENOENT) {
    // Two logins' first records at once: the file appears with its mode
    // already given, so the other's open never finds it private.
    int made = createWithMode(directory, name);
    fd = made == 0 || made == EEXIST ? ::open(path.c_str(), flags)
                                     : ::open(path.c_str(), flags | O_CREAT, 0600);
  }
  if (fd < 0) return errno;
  struct stat status {};
  int result = 0;
  if (fstat(fd, &status) != 0) {
    result = errno;
  } else if (!S_ISREG(status.st_mode)) {
    result = EINVAL;
  } else {
    if (status.st_size == 0 && status.st_uid == geteuid()) giveCreationMode(fd, directory);
    // One write, so that records of two programs sharing the file never mix.
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      result = errno;
    } else if (static_cast<std::size_t>(n) != text.size()) {
      result = ENOSPC;
    }
  }
  if (::close(fd) != 0 && result == 0) result = errno;
  return result;
}

namespace {

// The errors of an O_TMPFILE open that mean the file system cannot make an
// unnamed file (not that the folder refuses one).
bool noUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

std::string folderOf(const std::string& directory) { return directory.empty() ? "." : directory; }

constexpr std::size_t uniqueLength = 8;

std::string uniquePart() {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[uniqueLength] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // no entropy to be had: the process and the clock still tell saves apart
    unsigned long long seed = static_cast<unsigned long long>(getpid()) * 1000003ULL ^
                              static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(seed >>= 5);
  }
  std::string part;
  for (unsigned char byte : bytes) part += letters[byte % (sizeof letters - 1)];
  return part;
}

// A name of our own pattern beside `name`, most likely free.
std::string uniqueName(const std::string& name) { return "." + name + "." + uniquePart(); }

int syncFolder(const std::string& directory) {
  int dirFd = ::open(folderOf(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return errno;
  int result = fsync(dirFd) == 0 ? 0 : errno;
  ::close(dirFd);
  return result;
}

// A new hard link to the open file: through /proc (any file of ours), else
// by the descriptor itself (which needs a privilege), else by its own name.
int linkOpenFile(int fd, const std::string& ownName, const std::string& path) {
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  int error = errno;
  if (error == EEXIST) return error;
  if (linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno == EEXIST) return errno;
  if (!ownName.empty() && link(ownName.c_str(), path.c_str()) == 0) return 0;
  return errno == EEXIST ? EEXIST : error;
}

// A new empty file under the name, given its creation mode before it has
// the name. 0, EEXIST when something is there already, or errno (ENOTSUP
// where the file system makes no unnamed files).
int createWithMode(const std::string& directory, const std::string& name) {
  int fd = ::open(folderOf(directory).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return noUnnamedFiles(errno) ? ENOTSUP : errno;
  int result = giveCreationMode(fd, directory);
  if (result == 0) result = linkOpenFile(fd, "", pathIn(directory, name));
  ::close(fd);
  return result;
}

// Where no link can be made (a file system without them): a copy of the
// file's bytes under `path`, created exclusive. 0 or errno.
int copyOpenFile(int fd, const std::string& directory, const std::string& path) {
  int out = createOwnFile(directory, path);
  if (out < 0) return errno;
  char buffer[65536];
  off_t at = 0;
  int result = 0;
  for (;;) {
    ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) result = errno;
    if (n <= 0) break;
    at += n;
    result = writeAll(out, buffer, static_cast<std::size_t>(n));
    if (result != 0) break;
  }
  if (result == 0 && fdatasync(out) != 0) result = errno;
  if (::close(out) != 0 && result == 0) result = errno;
  if (result != 0) ::unlink(path.c_str());
  return result;
}

// Spellings of `name` in other cases, left by programs that wrote another.
void removeOtherCases(const std::string& directory, const std::string& name) {
  DIR* dir = opendir(folderOf(directory).c_str());
  if (!dir) return;
  std::vector<std::string> others;
  while (dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, name.c_str()) == 0 && name != entry->d_name) {
      others.emplace_back(entry->d_name);
    }
  }
  closedir(dir);
  for (const std::string& other : others) ::unlink(pathIn(directory, other).c_str());
}

// What a crash publishes: the file and, for each name, the staged name it is
// linked to and the name that staged one is renamed over, all made ready
// beforehand, as the crash handler may not allocate.
struct CrashPublication {
  static constexpr std::size_t pathSize = 4096;
  volatile sig_atomic_t armed = 0;
  const CaptureFile* owner = nullptr;
  char source[pathSize] = {};  // the open file through /proc, or its own name
  int count = 0;
  char staged[2][pathSize] = {};
  char target[2][pathSize] = {};
};

CrashPublication crashPublication;

bool copyPath(char* into, const std::string& path) {
  if (path.size() >= CrashPublication::pathSize) return false;
  std::memcpy(into, path.c_str(), path.size() + 1);
  return true;
}

void disarmCrashPublication(const CaptureFile* file) {
  if (crashPublication.owner == file) {
    crashPublication.armed = 0;
    crashPublication.owner = nullptr;
  }
}

}  // namespace

void publishCaptureOnCrash() {
  CrashPublication& p = crashPublication;
  if (!p.armed) return;
  p.armed = 0;
  for (int i = 0; i < p.count; ++i) {
    if (linkat(AT_FDCWD, p.source, AT_FDCWD, p.staged[i], AT_SYMLINK_FOLLOW) == 0) {
      rename(p.staged[i], p.target[i]);
    }
  }
}

void CaptureFile::publishOnCrash(const std::string& first, const std::string& second) {
  disarmCrashPublication(this);
  if (fd_ < 0) return;
  CrashPublication& p = crashPublication;
  p.armed = 0;
  std::string source = temporaryName_.empty() ? "/proc/self/fd/" + std::to_string(fd_) : temporaryName_;
  if (!copyPath(p.source, source)) return;
  p.count = 0;
  for (const std::string* name : {&first, &second}) {
    if (name->empty()) continue;
    if (!copyPath(p.staged[p.count], pathIn(directory_, uniqueName(*name))) ||
        !copyPath(p.target[p.count], pathIn(directory_, *name))) {
      return;
    }
    ++p.count;
  }
  p.owner = this;
  p.armed = 1;
}

CaptureFile::~CaptureFile() { close(); }

int CaptureFile::create(const std::string& directory, const std::string& name) {
  close();
  firstError_ = 0;
  keepName_ = false;
  directory_ = directory;
  fd_ = ::open(folderOf(directory).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ >= 0) {
    int error = giveCreationMode(fd_, directory);
    if (error == 0) return 0;
    ::close(fd_);
    fd_ = -1;
    firstError_ = error;
    return error;
  }
  if (!noUnnamedFiles(errno)) {
    firstError_ = errno;
    return firstError_;
  }
  std::string path = pathIn(directory, "." + name + ".XXXXXX");
  // mkostemp makes it exclusive, never through a link, and 0600.
  fd_ = mkostemp(path.data(), O_CLOEXEC);
  if (fd_ < 0) {
    firstError_ = errno;
    return firstError_;
  }
  temporaryName_ = path;
  return 0;
}

int CaptureFile::write(const char* data, std::size_t length) {
  return writeKeepingError(fd_, firstError_, data, length);
}

int CaptureFile::publish(const std::string& name, OtherCases otherCases) {
  disarmCrashPublication(this);
  if (fd_ < 0) return firstError_ ? firstError_ : EBADF;
  // The fallback was private while it was written; published, it takes the
  // mode every data file has.
  if (!temporaryName_.empty()) {
    int error = giveCreationMode(fd_, directory_);
    if (error != 0) return error;
  }
  if (fdatasync(fd_) != 0 && errno != EINVAL) return errno;
  std::string staged;
  int result = EEXIST;
  for (int attempt = 0; attempt < 100 && result == EEXIST; ++attempt) {
    staged = pathIn(directory_, uniqueName(name));
    result = linkOpenFile(fd_, temporaryName_, staged);
  }
  if (result != 0 && result != EEXIST && result != EROFS && result != ENOSPC &&
      result != EDQUOT && result != EACCES) {
    staged = pathIn(directory_, uniqueName(name));
    result = copyOpenFile(fd_, directory_, staged);
  }
  if (result != 0) return result;
  if (rename(staged.c_str(), pathIn(directory_, name).c_str()) != 0) {
    result = errno;
    ::unlink(staged.c_str());
    return result;
  }
  if (otherCases == OtherCases::removed) removeOtherCases(directory_, name);
  syncFolder(directory_);
  return 0;
}

int CaptureFile::openReader(InputFile& input) const {
  input.close();
  if (fd_ < 0) return firstError_ ? firstError_ : EBADF;
  // A description of its own, so that reading moves no writer's offset.
  std::string self = "/proc/self/fd/" + std::to_string(fd_);
  int fd = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    fd = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return errno;
    if (lseek(fd, 0, SEEK_SET) != 0) {
      int error = errno;
      ::close(fd);
      return error;
    }
  }
  input.fd_ = fd;
  return 0;
}

int CaptureFile::close() {
  disarmCrashPublication(this);
  if (fd_ < 0) return 0;
  int result = ::close(fd_) == 0 ? 0 : errno;
  fd_ = -1;
  if (!temporaryName_.empty() && !keepName_) ::unlink(temporaryName_.c_str());
  temporaryName_.clear();
  keepName_ = false;
  if (result != 0 && firstError_ == 0) firstError_ = result;
  return result;
}

int checkCanCreate(const std::string& directory, std::size_t room) {
  CaptureFile probe;
  int result = probe.create(directory, "burolink-check");
  if (result != 0) return result;
  // A full disk still makes an empty file: its free room is asked as well.
  struct statvfs space {};
  if (fstatvfs(probe.fd_, &space) == 0 && space.f_frsize > 0 &&
      space.f_bavail < (room + space.f_frsize - 1) / space.f_frsize) {
    result = ENOSPC;
  }
  probe.close();
  return result;
}

std::string fileLogin() {
  // Asked for every capture: the user database is read once per user.
  static uid_t cachedFor = static_cast<uid_t>(-1);
  static std::string cached;
  if (cachedFor == geteuid() && !cached.empty()) return cached;
  std::string login = loginName();
  bool plain = !login.empty() && login.find_first_not_of(
                                     "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-") ==
                                     std::string::npos;
  cached = plain ? login : std::to_string(geteuid());
  cachedFor = geteuid();
  return cached;
}

std::string ownerOf(const std::string& directory, const std::string& name) {
  struct stat info{};
  if (stat(pathIn(directory, name).c_str(), &info) != 0) return {};
  return loginNameOf(info.st_uid);
}

bool isOwnFile(const std::string& directory, const std::string& name) {
  struct stat info{};
  return stat(pathIn(directory, name).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         info.st_uid == geteuid();
}

InputFile::~InputFile() { close(); }

int InputFile::open(const std::string& directory, const std::string& name) {
  close();
  fd_ = openRegular(directory, name);
  return fd_ < 0 ? errno : 0;
}

int InputFile::openExact(const std::string& directory, const std::string& name) {
  close();
  fd_ = openRegular(directory, name, NameMatch::exact);
  return fd_ < 0 ? errno : 0;
}

long InputFile::read(char* buffer, std::size_t capacity) {
  if (fd_ < 0) return -1;
  for (;;) {
    ssize_t n = ::read(fd_, buffer, capacity);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

bool InputFile::readEach(const std::function<bool(const char* data, std::size_t length)>& take) {
  std::vector<char> block(64 * 1024);
  for (;;) {
    long got = read(block.data(), block.size());
    if (got < 0) return false;
    if (got == 0 || !take(block.data(), static_cast<std::size_t>(got))) return true;
  }
}

bool InputFile::readEachFromEnd(const std::function<bool(const char* data, std::size_t length)>& take) {
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return false;
  constexpr off_t blockSize = 64 * 1024;
  std::vector<char> block(static_cast<std::size_t>(blockSize));
  // The blocks keep the places a forward read has; only the last is short.
  for (off_t end = info.st_size; end > 0;) {
    const off_t start = (end - 1) / blockSize * blockSize;
    const auto length = static_cast<std::size_t>(end - start);
    std::size_t got = 0;
    while (got < length) {
      ssize_t n = ::pread(fd_, block.data() + got, length - got, start + static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;  // an error, or the file cut shorter meanwhile
      got += static_cast<std::size_t>(n);
    }
    if (!take(block.data(), length)) return true;
    end = start;
  }
  return true;
}

void InputFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

namespace {

constexpr int lockWaitMs = 5000;
constexpr int lockRetryMs = 10;
constexpr const char* temporaryEnd = ".new";

// The thing in the way of a file that could not be made or opened: the
// folder when the name is free (the folder refused it), else the file.
std::string blocker(const std::string& directory, const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) != 0 && errno == ENOENT ? folderOf(directory) : path;
}


// The folder's save lock, held while the descriptor is open.
class SaveLock {
 public:
  ~SaveLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  int take(const std::string& directory, const std::string& path) {
    // Only opened, never written: a link or a FIFO in its place is refused.
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    fd_ = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0600);
    if (fd_ >= 0) {
      giveCreationMode(fd_, directory);
    } else if (errno == EEXIST) {
      fd_ = ::open(path.c_str(), flags);
    }
    if (fd_ < 0) return errno;
    struct stat info {};
    if (fstat(fd_, &info) != 0) return errno;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (!S_ISREG(info.st_mode)) return notARegularFile;
    for (int waited = 0;; waited += lockRetryMs) {
      if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return 0;
      if (errno != EWOULDBLOCK && errno != EINTR) return errno;
      if (waited >= lockWaitMs) return lockHeld;
      ::usleep(lockRetryMs * 1000);
    }
  }

 private:
  int fd_ = -1;
};

void removeStaleTemporaries(const std::string& directory, const std::string& name) {
  DIR* dir = opendir(folderOf(directory).c_str());
  if (!dir) return;
  std::vector<std::string> stale;
  while (dirent* entry = readdir(dir)) {
    if (isTemporaryNameOf(entry->d_name, name)) stale.emplace_back(entry->d_name);
  }
  closedir(dir);
  // unlink takes the name only: a link or a FIFO left under it leads nowhere.
  for (const std::string& leftover : stale) {
    struct stat info {};
    std::string path = pathIn(directory, leftover);
    if (lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) ::unlink(path.c_str());
  }
}

// A temporary file of a name free until now; -1 with errno set.
int createTemporary(const std::string& directory, const std::string& name, std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = pathIn(directory, "." + name + "." + uniquePart() + temporaryEnd);
    int fd = openNewFile(directory, path);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

long long nanoseconds(const timespec& time) {
  return static_cast<long long>(time.tv_sec) * 1000000000LL + time.tv_nsec;
}

std::string localTimeText(const FileStamp& stamp, const char* format) {
  time_t seconds = static_cast<time_t>(stamp.modifiedNs / 1000000000LL);
  tm local {};
  char text[32] = {};
  if (!localtime_r(&seconds, &local) || strftime(text, sizeof text, format, &local) == 0) return {};
  return text;
}

}  // namespace

std::string lockNameOf(const std::string& name) { return "." + name + ".lock"; }

bool isTemporaryNameOf(const std::string& candidate, const std::string& name) {
  const std::string start = "." + name + ".";
  if (candidate == start + "new") return true;  // the one name earlier versions used
  const std::string end = temporaryEnd;
  if (candidate.size() != start.size() + uniqueLength + end.size()) return false;
  if (candidate.compare(0, start.size(), start) != 0) return false;
  if (candidate.compare(candidate.size() - end.size(), end.size(), end) != 0) return false;
  for (std::size_t i = start.size(); i < start.size() + uniqueLength; ++i) {
    if (!std::isalnum(static_cast<unsigned char>(candidate[i]))) return false;
  }
  return true;
}

FileStamp stampOf(const std::string& directory, const std::string& name) {
  FileStamp stamp;
  std::string found = findName(directory, name);
  struct stat info {};
  if (::stat(pathIn(directory, found.empty() ? name : found).c_str(), &info) != 0) return stamp;
  stamp.present = true;
  stamp.device = info.st_dev;
  stamp.inode = info.st_ino;
  stamp.size = info.st_size;
  stamp.modifiedNs = nanoseconds(info.st_mtim);
  stamp.changedNs = nanoseconds(info.st_ctim);
  stamp.owner = info.st_uid;
  return stamp;
}

bool sameStamp(const FileStamp& a, const FileStamp& b) {
  if (!a.present || !b.present) return a.present == b.present;
  return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modifiedNs == b.modifiedNs &&
         a.changedNs == b.changedNs;
}

std::string ownerNameOf(const FileStamp& stamp) {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry {};
  passwd* found = nullptr;
  if (getpwuid_r(stamp.owner, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_name;
  return std::to_string(stamp.owner);
}

std::string modifiedDateOf(const FileStamp& stamp) { return localTimeText(stamp, "%m-%d-%Y"); }
std::string modifiedTimeOf(const FileStamp& stamp) { return localTimeText(stamp, "%H:%M:%S"); }

int replaceChecked(const std::string& directory, const std::string& name, const char* data,
                   std::size_t length, Replacement& replacement) {
  replacement.inTheWay.clear();
  SaveLock lock;
  const std::string lockPath = pathIn(directory, lockNameOf(name));
  if (int error = lock.take(directory, lockPath)) {
    replacement.inTheWay = error == lockHeld ? lockPath : blocker(directory, lockPath);
    return error;
  }
  if (replacement.checkExpected) {
    replacement.found = stampOf(directory, name);
    if (!sameStamp(replacement.found, replacement.expected)) return changedOnDisk;
  }
  removeStaleTemporaries(directory, name);
  std::string found = findName(directory, name);
  std::string target = pathIn(directory, found.empty() ? name : found);
  std::string temporary;
  int fd = createTemporary(directory, name, temporary);
  if (fd < 0) {
    int error = errno;
    replacement.inTheWay = blocker(directory, temporary);
    return error;
  }
  int result = writeAll(fd, data, length);
  if (result == 0 && fsync(fd) != 0) result = errno;
  if (::close(fd) != 0 && result == 0) result = errno;
  if (result != 0) {
    replacement.inTheWay = folderOf(directory);  // a full disk or quota: the folder's
  } else if (rename(temporary.c_str(), target.c_str()) != 0) {
    result = errno;
    replacement.inTheWay = target;
  }
  if (result != 0) {
    unlink(temporary.c_str());
    return result;
  }
  int dirFd = ::open(folderOf(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    ::close(dirFd);
  }
  replacement.expected = stampOf(directory, name);
  return 0;
}

}  // namespace files

}  // namespace burolink
