// Files of the data folder: the modes they are created with under any umask,
// a folder shared by an office's logins, and the journal's one-write append.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "system/Files.h"
#include "support/TestPlatform.h"

namespace burolink {

namespace {

struct Umask {
  explicit Umask(mode_t mask) : old(::umask(mask)) {}
  ~Umask() { ::umask(old); }
  mode_t old;
};

struct stat statOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status;
}

// Every way the program creates a file in the data folder.
void createEach(const std::string& folder) {
  ASSERT_EQ(files::replaceAtomically(folder, "BUROLINK.cfg", "cfg", 3), 0);
  files::CaptureFile report;
  ASSERT_EQ(report.create(folder, "Credit.rpt"), 0);
  ASSERT_EQ(report.publish("Credit-login.rpt", files::OtherCases::kept), 0);
  ASSERT_EQ(report.publish("Credit.rpt", files::OtherCases::removed), 0);
  ASSERT_EQ(report.close(), 0);
  ASSERT_EQ(files::appendRecord(folder, "BUROLINK.log", "{}\n"), 0);
}

}  // namespace

TEST(DataFolder, FilesAreTheOwnersAloneOrTheSharedFoldersGroupsNeverOthers) {
  struct Case {
    mode_t umask;
    bool setGroupId;
    mode_t expected;
  } cases[] = {{022, false, 0600}, {000, false, 0600}, {022, true, 0660}, {000, true, 0660},
               {077, true, 0660}};
  for (const Case& c : cases) {
    TempDir dir;
    gid_t group = getegid();
    if (c.setGroupId) {
      // As root the folder can be given another group, which shows that the
      // files take the folder's group and not the creator's.
      if (geteuid() == 0 && ::chown(dir.path().c_str(), static_cast<uid_t>(-1), 4242) == 0) group = 4242;
      ASSERT_EQ(::chmod(dir.path().c_str(), 02770), 0);
    }
    Umask mask(c.umask);
    createEach(dir.path());
    for (const char* name : {"BUROLINK.cfg", "Credit.rpt", "Credit-login.rpt", "BUROLINK.log"}) {
      struct stat status = statOf(dir.file(name));
      EXPECT_EQ(status.st_mode & 07777, c.expected)
          << name << " umask " << std::oct << c.umask << " setgid " << c.setGroupId;
      EXPECT_EQ(status.st_gid, group) << name;
    }
  }
}

TEST(DataFolder, TheJournalIsAppendedToAndNeverThroughALinkOrIntoASpecialFile) {
  TempDir dir;
  ASSERT_EQ(files::appendRecord(dir.path(), "BUROLINK.log", "one\n"), 0);
  ASSERT_EQ(files::appendRecord(dir.path(), "BUROLINK.log", "two\n"), 0);
  EXPECT_EQ(dir.read("BUROLINK.log"), "one\ntwo\n");
  // An existing journal keeps the mode its administrator gave it.
  ASSERT_EQ(::chmod(dir.file("BUROLINK.log").c_str(), 0640), 0);
  ASSERT_EQ(files::appendRecord(dir.path(), "BUROLINK.log", "three\n"), 0);
  EXPECT_EQ(statOf(dir.file("BUROLINK.log")).st_mode & 07777, 0640u);

  TempDir other;
  other.write("target", "");
  ASSERT_EQ(::symlink(other.file("target").c_str(), dir.file("linked.log").c_str()), 0);
  EXPECT_NE(files::appendRecord(dir.path(), "linked.log", "x\n"), 0);
  EXPECT_EQ(other.read("target"), "");
  ASSERT_EQ(::mkfifo(dir.file("fifo.log").c_str(), 0600), 0);
  EXPECT_NE(files::appendRecord(dir.path(), "fifo.log", "x\n"), 0) << "and it did not hang";
  EXPECT_NE(files::appendRecord(dir.path() + "/missing", "BUROLINK.log", "x\n"), 0);
}

TEST(DataFolder, TheFolderIsResolvedToAWholePath) {
  TempDir dir;
  std::string absolute;
  ASSERT_EQ(files::resolveFolder(dir.path() + "/.", absolute), 0);
  EXPECT_EQ(absolute.front(), '/');
  EXPECT_EQ(absolute.find("/."), std::string::npos);
  dir.write("plain", "");
  EXPECT_EQ(files::resolveFolder(dir.file("plain"), absolute), ENOTDIR);
  EXPECT_EQ(files::resolveFolder(dir.file("missing"), absolute), ENOENT);
}

// A file read from its end comes in the blocks a read from its start has,
// last first, and a reader that has enough stops the reading there.
TEST(DataFolder, AFileReadFromItsEndComesInTheForwardBlocksLastFirst) {
  TempDir dir;
  for (std::size_t size : {std::size_t{0}, std::size_t{10}, std::size_t{65536}, std::size_t{200001}}) {
    std::string content;
    for (std::size_t i = 0; i < size; ++i) content += static_cast<char>('a' + i % 23);
    dir.write("file", content);
    files::InputFile input;
    ASSERT_EQ(input.open(dir.path(), "file"), 0);
    std::vector<std::string> forward, backward;
    ASSERT_TRUE(input.readEach([&](const char* data, std::size_t length) {
      forward.emplace_back(data, length);
      return true;
    }));
    ASSERT_TRUE(input.readEachFromEnd([&](const char* data, std::size_t length) {
      backward.insert(backward.begin(), std::string(data, length));
      return true;
    }));
    EXPECT_EQ(backward, forward) << size;
    int blocks = 0;
    ASSERT_TRUE(input.readEachFromEnd([&](const char*, std::size_t) { return ++blocks < 1; }));
    EXPECT_EQ(blocks, size == 0 ? 0 : 1);
  }
}

}  // namespace burolink
