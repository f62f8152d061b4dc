// The journal under a rename-based rotation, and the logrotate example the
// package ships: nothing written is lost, and no journal is ever readable by
// more than its owner, or the shared folder's group.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "journal/CallJournal.h"
#include "system/Files.h"
#include "support/RunCommand.h"
#include "support/TestPlatform.h"

namespace burolink {

namespace {

const std::string example = std::string(BUROLINK_SOURCE_DIR) + "/contrib/burolink.logrotate";

int modeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

std::string line(int n) {
  CallRecord record;
  record.bureau = "TRW";
  record.bytes = n;
  return journalLine(record);
}

// The example's directives: its lines without comments and blanks.
std::vector<std::string> directives() {
  std::ifstream in(example);
  std::vector<std::string> found;
  for (std::string text; std::getline(in, text);) {
    std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos || text[start] == '#') continue;
    found.push_back(text.substr(start));
  }
  return found;
}

bool has(const std::vector<std::string>& lines, const std::string& word) {
  for (const std::string& text : lines)
    if (text == word || text.rfind(word + " ", 0) == 0) return true;
  return false;
}

}  // namespace

TEST(JournalRotation, AJournalMovedAwayIsFollowedByANewOneOfTheSameMode) {
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared folder" : "one login's folder");
    TempDir dir;
    if (shared) {
      ASSERT_EQ(::chmod(dir.path().c_str(), 02770), 0);
    }
    ASSERT_EQ(files::appendRecord(dir.path(), journalFileName, line(1)), 0);
    ASSERT_EQ(::rename(dir.file(journalFileName).c_str(), dir.file("BUROLINK.log-20270101").c_str()), 0);
    ASSERT_EQ(files::appendRecord(dir.path(), journalFileName, line(2)), 0);
    EXPECT_EQ(dir.read("BUROLINK.log-20270101"), line(1));
    EXPECT_EQ(dir.read(journalFileName), line(2));
    EXPECT_EQ(modeOf(dir.file(journalFileName)), shared ? 0660 : 0600);
  }
}

TEST(JournalRotation, TheExampleRotatesByRenameAndLeavesTheModesToTheProgram) {
  std::vector<std::string> lines = directives();
  ASSERT_FALSE(lines.empty()) << example;
  EXPECT_NE(lines[0].find("/BUROLINK.log {"), std::string::npos) << lines[0];
  // Rename, never copy and truncate; the program makes the new file with its own modes.
  EXPECT_TRUE(has(lines, "nocreate"));
  EXPECT_FALSE(has(lines, "copytruncate"));
  EXPECT_FALSE(has(lines, "copy"));
  EXPECT_FALSE(has(lines, "create"));
  EXPECT_TRUE(has(lines, "missingok"));
  // A group-writable shared folder needs logrotate told whom to work as.
  EXPECT_TRUE(has(lines, "su"));
  EXPECT_EQ(lines.back(), "}");
}

// Where logrotate is installed, the example run on a shared folder: the old
// journal keeps mode 0660 compressed, and the program's next line starts a
// new journal.
TEST(JournalRotation, TheExampleRunByLogrotate) {
  if (runCommand("command -v logrotate >/dev/null 2>&1").status != 0) GTEST_SKIP() << "logrotate is not installed";
  TempDir dir;
  std::string data = dir.file("data");
  ASSERT_EQ(::mkdir(data.c_str(), 02770), 0);
  ASSERT_EQ(::chmod(data.c_str(), 02770), 0);
  ASSERT_EQ(files::appendRecord(data, journalFileName, line(1)), 0);
  std::ifstream in(example);
  std::stringstream text;
  text << in.rdbuf();
  std::string config = text.str();
  std::string user = runCommand("id -un").output, group = runCommand("id -gn").output;
  user.pop_back();
  group.pop_back();
  config.replace(config.find("/var/lib/burolink/BUROLINK.log"), 30, data + "/BUROLINK.log");
  config.replace(config.find("su root credit"), 14, "su " + user + " " + group);
  dir.write("logrotate.conf", config);
  CommandResult run = runCommand("logrotate -f -s " + dir.file("state") + " " + dir.file("logrotate.conf") + " 2>&1");
  ASSERT_EQ(run.status, 0) << run.output;
  std::string rotated = runCommand("ls " + data + " | grep '^BUROLINK.log-'").output;
  ASSERT_FALSE(rotated.empty()) << runCommand("ls -la " + data).output;
  rotated.pop_back();
  EXPECT_EQ(modeOf(data + "/" + rotated), 0660) << rotated;
  EXPECT_FALSE(files::exists(data, journalFileName)) << "logrotate made no new journal";
  ASSERT_EQ(files::appendRecord(data, journalFileName, line(2)), 0);
  EXPECT_EQ(modeOf(data + "/" + journalFileName), 0660);
}

}  // namespace burolink
