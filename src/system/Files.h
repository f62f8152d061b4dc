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
// file; replaceChecked without the check, as it tells. Returns 0, lockHeld
// or an errno value.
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

class CaptureFile;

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
  int copyTo(CaptureFile& file);
  // Forgets what was appended; the scratch file is closed.
  void clear();
  std::size_t size() const { return size_; }
  bool inMemory() const { return fd_ < 0 && !memory_.empty(); }

 private:
  int copyWith(const std::function<int(const char* data, std::size_t length)>& write);
  int fd_ = -1;
  bool fileFailed_ = false;  // no scratch file could be made or written: memory
  std::string memory_;
  std::size_t size_ = 0;
};

class InputFile;

// What becomes of a published name's spellings in other cases (DOS names
// ignore case): the folder's report has one name, a login's has its own.
enum class OtherCases { kept, removed };

// A file being written that no other process can open or remove: made with
// no name in the folder (O_TMPFILE), with the folder's creation mode, or
// where the file system cannot, under a unique private name of our own
// ("." + name + ".XXXXXX", mode 0600 until it is published). Only publish()
// puts it under a public name, whole and at once: a link to a unique
// temporary name renamed over the old file, so a reader of the name finds
// the last whole file and never one being written. The file stays open after
// publishing, to be read again from the same bytes.
class CaptureFile {
 public:
  CaptureFile() = default;
  ~CaptureFile();
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;

  // `name` is the name it is meant for; the fallback's name is made from it.
  int create(const std::string& directory, const std::string& name);  // 0 or errno
  int write(const char* data, std::size_t length);                    // 0 or errno
  int write(const std::string& text) { return write(text.data(), text.size()); }
  // On disk, then under `name` in the folder, in place of what was there.
  // 0 or errno; the file stays open either way.
  int publish(const std::string& name, OtherCases otherCases);
  // A reader of the file from its first byte, however it was named since.
  int openReader(InputFile& input) const;  // 0 or errno
  // Should the program crash before publish(), what is on disk of the file
  // is published under these names all the same (one or two), from the
  // crash handler; publish() and close() take the request back. A crash
  // loses no more than the bytes not yet written.
  void publishOnCrash(const std::string& first, const std::string& second);
  // The fallback's own name, empty for an unnamed file or once it is gone.
  const std::string& temporaryName() const { return temporaryName_; }
  // Close() leaves the fallback's name in the folder, for whoever looks.
  void keepTemporaryName() { keepName_ = true; }
  // Closes the file; an unnamed one that was never published is gone, and
  // so is the fallback's own name unless kept.
  int close();  // 0 or errno
  bool isOpen() const { return fd_ >= 0; }
  int firstError() const { return firstError_; }

 private:
  friend int checkCanCreate(const std::string& directory, std::size_t room);
  int fd_ = -1;
  int firstError_ = 0;
  std::string directory_;
  std::string temporaryName_;
  bool keepName_ = false;
};

// For the crash handler only: publishes the capture named by
// CaptureFile::publishOnCrash, with async-signal-safe calls alone.
void publishCaptureOnCrash();

// Whether a file can be made in the folder and the folder's disk has `room`
// bytes free: an unnamed file is made and dropped. 0, or the errno value
// that says why not (EROFS, ENOSPC, EACCES, ...).
int checkCanCreate(const std::string& directory, std::size_t room);

// The caller's login as it may stand in a file name: the effective user's
// name when it is plain [A-Za-z0-9._-], else the user's number.
std::string fileLogin();
// The login of a file's owner, or its number; empty when there is no file.
std::string ownerOf(const std::string& directory, const std::string& name);
// The exact name is a regular file that belongs to the caller.
bool isOwnFile(const std::string& directory, const std::string& name);

// Reads a file line by line without holding more than one line.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  int open(const std::string& directory, const std::string& name);  // 0 or errno
  // The name as spelled, not another in a different case: 0 or errno.
  int openExact(const std::string& directory, const std::string& name);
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
  friend class CaptureFile;
  int fd_ = -1;
};

// What a file is on disk at one moment: enough to tell later that it was
// replaced or written since.
struct FileStamp {
  bool present = false;
  unsigned long long device = 0;
  unsigned long long inode = 0;
  long long size = 0;
  long long modifiedNs = 0;
  long long changedNs = 0;
  unsigned owner = 0;
};
// The file as it is now (links followed); not present when there is none.
FileStamp stampOf(const std::string& directory, const std::string& name);
bool sameStamp(const FileStamp& a, const FileStamp& b);
// The login that owns the file (its number when it has no name), and when
// it was last written, as "mm-dd-yyyy" and "hh:mm:ss" local time.
std::string ownerNameOf(const FileStamp& stamp);
std::string modifiedDateOf(const FileStamp& stamp);
std::string modifiedTimeOf(const FileStamp& stamp);

// Given by replaceChecked instead of an errno value: the file is not the
// one the caller expected, and was left as it is.
constexpr int changedOnDisk = 0x10001;
// Given for the save lock when another save keeps it too long.
constexpr int lockHeld = 0x10002;

// One replacement of a shared file, and what it met.
struct Replacement {
  bool checkExpected = false;  // write only over the file as `expected` found it
  FileStamp expected;          // in: as the caller loaded it; out: as written
  FileStamp found;             // changedOnDisk: the file found instead
  std::string inTheWay;        // on failure: the path whose creation, opening or renaming failed
};

// replaceAtomically for a file that several logins save: under a lock on
// "." + name + ".lock" in the folder (flock, waited for a few seconds), the
// contents go to a temporary file of a name no other save uses ("." + name
// + "." + eight letters or digits + ".new", created exclusively, never
// through a link, with the folder's creation mode) that is renamed over
// the file. Temporary files of that pattern (and the older "." + name +
// ".new") that a save cut short left are removed first: under the lock no
// other save is under way. 0, changedOnDisk, lockHeld or an errno value.
int replaceChecked(const std::string& directory, const std::string& name, const char* data,
                   std::size_t length, Replacement& replacement);
// The lock file and the temporary file's pattern, for the messages and tests.
std::string lockNameOf(const std::string& name);
bool isTemporaryNameOf(const std::string& candidate, const std::string& name);

}  // namespace files

}  // namespace burolink
