#pragma once
// An open file descriptor that closes itself: every path out of a function,
// a failure included, gives it back. Move-only, like the descriptor.

namespace burolink {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }
  // Hands the descriptor over without closing it; this one is empty after.
  int release();
  // Closes what it holds and takes fd (-1: nothing).
  void reset(int fd = -1);
  // Closes now: 0, or the errno of a close that failed (a write that the
  // kernel could not finish shows up here).
  int close();

 private:
  int fd_ = -1;
};

}  // namespace burolink
