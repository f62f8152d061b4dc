#pragma once
// File services in the program's directory. Files that hold bureau passwords
// or personal data are created readable by their owner only.
#include <cstddef>
#include <functional>
#include <string>

namespace burolink {

namespace files {

std::string pathIn(const std::string& directory, const std::string& name);

// A case-insensitive directory search, as DOS names ignore case: the name of
// the file as it is on disk, or empty when none matches.
std::string findName(const std::string& directory, const std::string& name);
bool exists(const std::string& directory, const std::string& name);
// Deletes every file that matches the name without regard to case.
void removeAll(const std::string& directory, const std::string& name);

// Given instead of an errno value for a name that is not a regular file (a
// FIFO, a device, a socket): only regular files are read.
constexpr int notARegularFile = 0x10000;
// The reason for an error of these services, for the user.
std::string errorText(int error);

// Reads at most `capacity` bytes from the start of the file into `buffer`.
// Returns 0 and sets `got`, or an errno value.
int readPrefix(const std::string& directory, const std::string& name, char* buffer,
               std::size_t capacity, std::size_t& got);

// Writes the whole contents to a new file beside the old one, flushes it and
// renames it over the old name, so a crash or a full disk never leaves a torn
// file. The new file ("." + name + ".new") is created exclusively, never
// through a link, with the folder's creation mode; anything else in its place
// makes the write fail (EEXIST). Returns 0 or an errno value.
int replaceAtomically(const std::string& directory, const std::string& name, const char* data,
                      std::size_t length);

// The folder as an absolute path with no links in it, so that every message
// names a file's whole path. 0, ENOTDIR, or another errno value.
int resolveFolder(const std::string& folder, std::string& absolute);

// Appends one record with a single write to a file opened for this record
// alone (created with the folder's creation mode). 0 or an errno value.
int appendRecord(const std::string& directory, const std::string& name, const std::string& text);

// A binary output file created anew, exclusively and never through a link,
// with the folder's creation mode: a name already taken by anything but a
// leftover file of our own fails with EEXIST. Write errors are kept so the
// caller can tell the user.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  int create(const std::string& directory, const std::string& name);  // 0 or errno
  int write(const char* data, std::size_t length);                    // 0 or errno
  int write(const std::string& text) { return write(text.data(), text.size()); }
  int close();  // 0 or errno
  bool isOpen() const { return fd_ >= 0; }
  int firstError() const { return firstError_; }

 private:
  int fd_ = -1;
  int firstError_ = 0;
};

// A private copy of bytes that may be wanted again: a scratch file in
// $TMPDIR (or /tmp) that only this process can reach (mode 0600, no name
// left in the folder), gone when closed or when the program ends. Where no
// such file can be made the bytes are kept in memory instead.
class SpoolFile {
 public:
  SpoolFile() = default;
  ~SpoolFile();
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;

  void append(const char* data, std::size_t length);
  // Everything appended since the last clear, to the file. 0 or errno.
  int copyTo(OutputFile& file);
  // Forgets what was appended; the scratch file is closed.
  void clear();
  std::size_t size() const { return size_; }
  bool inMemory() const { return fd_ < 0 && !memory_.empty(); }

 private:
  int fd_ = -1;
  bool fileFailed_ = false;  // no scratch file could be made or written: memory
  std::string memory_;
  std::size_t size_ = 0;
};

// Reads a file line by line without holding more than one line.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  int open(const std::string& directory, const std::string& name);  // 0 or errno
  // Reads the next raw block; 0 at the end. Negative on error.
  long read(char* buffer, std::size_t capacity);
  // Reads on to the end in blocks of 64 KB, handing each to `take` until it
  // answers false. False when a read failed.
  bool readEach(const std::function<bool(const char* data, std::size_t length)>& take);
  // The same blocks last first, from the end the file had when this began:
  // a reader that wants only the end of a large file reads only that.
  bool readEachFromEnd(const std::function<bool(const char* data, std::size_t length)>& take);
  void close();
  bool isOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace files

}  // namespace burolink
