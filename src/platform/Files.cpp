#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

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

// A new file is its owner's alone; in a folder with the set-group-ID bit (an
// office sharing one set-up among its operators' logins) the folder's group
// may read and write it too. Never others, whatever the umask.
static void giveCreationMode(int fd, const std::string& directory) {
  struct stat folder {};
  if (stat(directory.empty() ? "." : directory.c_str(), &folder) == 0 && (folder.st_mode & S_ISGID)) {
    if (fchown(fd, static_cast<uid_t>(-1), folder.st_gid) == 0 && fchmod(fd, 0660) == 0) return;
  }
  fchmod(fd, 0600);
}

static int openExisting(const std::string& directory, const std::string& name, int flags) {
  std::string found = findName(directory, name);
  return ::open(pathIn(directory, found.empty() ? name : found).c_str(), flags | O_CLOEXEC);
}

int readPrefix(const std::string& directory, const std::string& name, char* buffer,
               std::size_t capacity, std::size_t& got) {
  got = 0;
  int fd = openExisting(directory, name, O_RDONLY);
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
  std::string found = findName(directory, name);
  std::string target = pathIn(directory, found.empty() ? name : found);
  std::string temporary = pathIn(directory, "." + name + ".new");
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  giveCreationMode(fd, directory);
  int result = writeAll(fd, data, length);
  if (result == 0 && fsync(fd) != 0) result = errno;
  if (::close(fd) != 0 && result == 0) result = errno;
  if (result == 0 && rename(temporary.c_str(), target.c_str()) != 0) result = errno;
  if (result != 0) {
    unlink(temporary.c_str());
    return result;
  }
  int dirFd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (dirFd >= 0) {
    fsync(dirFd);
    ::close(dirFd);
  }
  return 0;
}

OutputFile::~OutputFile() { close(); }

int OutputFile::create(const std::string& directory, const std::string& name) {
  close();
  firstError_ = 0;
  fd_ = ::open(pathIn(directory, name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    firstError_ = errno;
    return firstError_;
  }
  giveCreationMode(fd_, directory);
  return 0;
}

int OutputFile::write(const char* data, std::size_t length) {
  if (fd_ < 0) return firstError_ ? firstError_ : EBADF;
  int result = writeAll(fd_, data, length);
  if (result != 0 && firstError_ == 0) firstError_ = result;
  return result;
}

int OutputFile::close() {
  if (fd_ < 0) return 0;
  int result = ::close(fd_) == 0 ? 0 : errno;
  fd_ = -1;
  if (result != 0 && firstError_ == 0) firstError_ = result;
  return result;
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

int appendRecord(const std::string& directory, const std::string& name, const std::string& text) {
  // Opened for each record, so a file that logrotate moved away is never
  // written again after the move.
  int fd = ::open(pathIn(directory, name).c_str(),
                  O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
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

InputFile::~InputFile() { close(); }

int InputFile::open(const std::string& directory, const std::string& name) {
  close();
  fd_ = openExisting(directory, name, O_RDONLY);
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

void InputFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace files

}  // namespace burolink
