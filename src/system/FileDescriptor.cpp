/*
 * Moves and closes descriptors so that one object at a time owns each.
 */
#include "system/FileDescriptor.h"

#include <unistd.h>

#include <cerrno>

namespace burolink {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) reset(other.release());
  return *this;
}

int FileDescriptor::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void FileDescriptor::reset(int fd) {
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

int FileDescriptor::close() {
  if (fd_ < 0) return 0;
  // Released before the close, so a close that fails is not tried again.
  int result = ::close(release()) == 0 ? 0 : errno;
  return result;
}

}  // namespace burolink
