// The printer's copy of a report: kept where only this process reaches it,
// gone when cleared, and still whole where no scratch file can be made.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "system/Files.h"
#include "support/TestPlatform.h"

namespace burolink {

namespace {

// Scratch files are made where TMPDIR says, for the test's lifetime.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& folder) {
    const char* old = std::getenv("TMPDIR");
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    setenv("TMPDIR", folder.c_str(), 1);
  }
  ~ScratchFolder() {
    if (hadOld_) {
      setenv("TMPDIR", old_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

 private:
  bool hadOld_ = false;
  std::string old_;
};

int entriesIn(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return -1;
  int count = 0;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") ++count;
  }
  closedir(dir);
  return count;
}

// The modes of the open descriptors whose file lies, or lay, in the folder.
std::string openModesIn(const std::string& folder) {
  std::string modes;
  for (int fd = 3; fd < 1024; ++fd) {
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    char target[4096];
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = 0;
    if (std::string(target).rfind(folder + "/", 0) != 0) continue;
    struct stat status {};
    if (stat(link.c_str(), &status) == 0) modes += std::to_string(status.st_mode & 07777) + " ";
  }
  return modes;
}

std::string pattern(std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i * 7 % 26);
  return text;
}

TEST(SpoolFile, KeepsTheBytesUnnamedAndPrivateAndCopiesThemWhole) {
  TempDir scratch;
  TempDir out;
  ScratchFolder folder(scratch.path());
  const std::string bytes = pattern(300000);
  files::SpoolFile spool;
  for (std::size_t at = 0; at < bytes.size(); at += 4096)
    spool.append(bytes.data() + at, std::min<std::size_t>(4096, bytes.size() - at));
  EXPECT_EQ(spool.size(), bytes.size());
  EXPECT_FALSE(spool.inMemory());
  EXPECT_EQ(entriesIn(scratch.path()), 0) << "no name another process could open";
  EXPECT_EQ(openModesIn(scratch.path()), std::to_string(0600) + " ");

  files::OutputFile file;
  ASSERT_EQ(file.create(out.path(), "Credit.rpt"), 0);
  ASSERT_EQ(spool.copyTo(file), 0);
  file.close();
  EXPECT_EQ(out.read("Credit.rpt"), bytes);

  spool.clear();
  EXPECT_EQ(openModesIn(scratch.path()), "") << "gone once cleared";
  spool.append("x", 1);  // a fresh copy after a clear
  EXPECT_EQ(spool.size(), 1u);
}

TEST(SpoolFile, WithoutAScratchFolderTheBytesStayInMemory) {
  TempDir out;
  ScratchFolder folder(out.path() + "/missing");
  files::SpoolFile spool;
  spool.append("LINE 1\r\n", 8);
  spool.append("LINE 2\r\n", 8);
  EXPECT_TRUE(spool.inMemory());
  files::OutputFile file;
  ASSERT_EQ(file.create(out.path(), "Credit.rpt"), 0);
  ASSERT_EQ(spool.copyTo(file), 0);
  file.close();
  EXPECT_EQ(out.read("Credit.rpt"), "LINE 1\r\nLINE 2\r\n");
}

}  // namespace

}  // namespace burolink
