// The file a capture writes: no other process can find it by a name while it
// is written, it is published whole over the old file, and it is read back
// from its own bytes whatever was published over the name since.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "system/Files.h"
#include "support/TestPlatform.h"

namespace burolink {

namespace {

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  while (dirent* entry = dir ? readdir(dir) : nullptr) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  if (dir) closedir(dir);
  return names;
}

std::string readAll(files::InputFile& input) {
  std::string text;
  input.readEach([&text](const char* data, std::size_t length) {
    text.append(data, length);
    return true;
  });
  return text;
}

}  // namespace

TEST(CaptureFile, IsNamelessUntilPublishedWholeAndReadsBackItsOwnBytes) {
  TempDir dir;
  dir.write("CREDIT.RPT", "a report from a program that spelt it so");
  files::CaptureFile mine;
  ASSERT_EQ(mine.create(dir.path(), "Credit.rpt"), 0);
  ASSERT_EQ(mine.write("MINE, HALF"), 0);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"CREDIT.RPT"}) << "a name while written";
  ASSERT_EQ(mine.write(" AND WHOLE"), 0);
  ASSERT_EQ(mine.publish("Credit.rpt", files::OtherCases::removed), 0);
  EXPECT_EQ(dir.read("Credit.rpt"), "MINE, HALF AND WHOLE");
  EXPECT_FALSE(dir.has("CREDIT.RPT")) << "the old spelling stays beside it";

  // A colleague's capture published over the name after mine.
  files::CaptureFile theirs;
  ASSERT_EQ(theirs.create(dir.path(), "Credit.rpt"), 0);
  ASSERT_EQ(theirs.write("THEIRS"), 0);
  ASSERT_EQ(theirs.publish("Credit.rpt", files::OtherCases::removed), 0);
  ASSERT_EQ(theirs.close(), 0);
  EXPECT_EQ(dir.read("Credit.rpt"), "THEIRS");
  files::InputFile again;
  ASSERT_EQ(mine.openReader(again), 0);
  EXPECT_EQ(readAll(again), "MINE, HALF AND WHOLE") << "read back by name, not from the file";
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"Credit.rpt"}) << "a temporary name left";

  // Never published: nothing of it stays.
  files::CaptureFile dropped;
  ASSERT_EQ(dropped.create(dir.path(), "Credit.rpt"), 0);
  ASSERT_EQ(dropped.write("GONE"), 0);
  ASSERT_EQ(dropped.close(), 0);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"Credit.rpt"});
}

// Before a paid call: whether the folder can take a report at all.
TEST(CaptureFile, TheCheckBeforeACallNamesWhatStandsInTheWay) {
  TempDir dir;
  EXPECT_EQ(files::checkCanCreate(dir.path(), 64 * 1024), 0);
  EXPECT_TRUE(namesIn(dir.path()).empty()) << "the check left a file";
  EXPECT_EQ(files::checkCanCreate(dir.file("missing"), 64 * 1024), ENOENT);
  EXPECT_EQ(files::checkCanCreate(dir.path(), static_cast<std::size_t>(1) << 62), ENOSPC)
      << "more room than any disk has";
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    EXPECT_EQ(files::checkCanCreate(dir.path(), 64 * 1024), EACCES);
    chmod(dir.path().c_str(), 0700);
  }
}

}  // namespace burolink
