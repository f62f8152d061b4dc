// The real program in a real terminal: the configuration is edited with real
// keys and saved, and the file on disk is checked byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "config/ConfigBytes.h"
#include "support/TestPlatform.h"
#include "support/Tmux.h"

namespace burolink {

namespace {

// Defaults, with every reserved area holding bytes the program must carry through.
ConfigBytes startingFile() {
  ConfigBytes b = defaultBytes();
  const std::string pattern = patternBytes();
  for (auto [offset, width] : {std::pair{264, 88}, std::pair{356, 39}, std::pair{420, 4},
                               std::pair{468, 156}}) {
    b.bytes.replace(static_cast<std::size_t>(offset), static_cast<std::size_t>(width), pattern, 0,
                    static_cast<std::size_t>(width));
  }
  return b;
}

class ConfigTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << TmuxSession::missingMessage();
    dir.write("BUROLINK.cfg", startingFile().bytes);
    TmuxOptions options;
    options.directory = dir.path();
    options.env = {{"BUROLINK_COM1", "none"}, {"BUROLINK_COM2", "none"},
                   {"BUROLINK_COM3", "none"}, {"BUROLINK_COM4", "none"},
                   {"BUROLINK_LPT1", dir.file("printer.out")}};
    ASSERT_TRUE(tmux.start(shellQuote(BUROLINK_BINARY), options)) << tmux.lastError();
    ASSERT_TRUE(tmux.waitFor("Main Menu", 10)) << tmux.capture();
  }

  // Waits for the screen to show the text, then sends the keys.
  void whenShown(const std::string& text, std::initializer_list<std::string> keys) {
    ASSERT_TRUE(tmux.waitFor(text, 10)) << "waiting for " << text << "\n" << tmux.capture();
    tmux.sendKeys(keys);
  }

  TempDir dir;
  TmuxSession tmux;
};

TEST_F(ConfigTerminal, EditedFieldsAreSavedByteForByte) {
  whenShown("Main Menu", {"b"});
  whenShown("Edit Configuration File Menu", {"a"});

  // Hardware: port 3, pulse dialling, past the IRQ, PostScript yes, no beep,
  // the reset string typed with "&", which is filtered out.
  whenShown("HARDWARE", {"C-e", "3", "Enter", "C-e"});
  tmux.sendText("ATDP");
  tmux.sendKeys({"Tab", "Tab", "y", "Down", "n", "Enter", "C-e"});
  tmux.sendText("AT&F");
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitFor("ATF ", 10)) << tmux.capture();
  // The pane's lines are UTF-8 (the frame is several bytes a cell): find, not columns.
  EXPECT_NE(tmux.line(6).find("Com Port (1-4):3 "), std::string::npos) << tmux.capture();
  EXPECT_NE(tmux.line(12).find("Printer? Y "), std::string::npos) << tmux.capture();
  EXPECT_NE(tmux.line(14).find("Fields? N "), std::string::npos) << tmux.capture();
  tmux.sendKeys({"Escape"});
  ASSERT_TRUE(tmux.waitForGone("HARDWARE", 10)) << tmux.capture();

  // Bureau data: the Equifax phone number, a password typed with Backspace,
  // and the speed; Shift+Tab goes back over a field without changing it.
  whenShown("Edit Configuration File Menu", {"b"});
  whenShown("TRANS UNION", {"C-e"});
  tmux.sendText("1-800-555-0199");
  tmux.sendKeys({"Tab"});
  tmux.sendText("482km35-7x");
  tmux.sendKeys({"BSpace"});
  tmux.sendText("0");
  ASSERT_TRUE(tmux.waitFor("**********", 10)) << tmux.capture();
  EXPECT_EQ(tmux.line(6).find("482"), std::string::npos)
      << "the password shows only as asterisks\n" << tmux.capture();
  tmux.sendKeys({"Tab", "C-e"});
  tmux.sendText("9600");
  tmux.sendKeys({"Enter", "BTab", "BTab"});
  ASSERT_TRUE(tmux.waitFor("9600 ", 10)) << tmux.capture();
  tmux.sendKeys({"Escape"});
  ASSERT_TRUE(tmux.waitForGone("TRANS UNION", 10)) << tmux.capture();

  // ESC in the menu asks the save question.
  whenShown("Edit Configuration File Menu", {"Escape"});
  whenShown("Save CFG File?", {"y", "Enter"});
  ASSERT_TRUE(tmux.waitFor("Data Saved!", 10)) << tmux.capture();
  ASSERT_TRUE(tmux.waitForGone("Edit Configuration File Menu", 10)) << tmux.capture();
  whenShown("Main Menu", {"x"});
  whenShown("Exit BUROLINK?", {"y", "Enter"});
  ASSERT_TRUE(tmux.waitForExit(10)) << tmux.capture();
  EXPECT_EQ(tmux.exitStatus(), 0);

  using namespace offsets;
  ConfigBytes expected = startingFile();
  expected.int16(comPort, 3).text(dialString, 25, "ATDP").int16(postScriptPrinter, 1);
  expected.int16(fieldEndBeep, -2).text(modemResetString, 20, "ATF");
  expected.phone(equifax, "1-800-555-0199").password(equifax, "482KM35-70").speed(equifax, 9600);
  EXPECT_EQ(dir.read("BUROLINK.cfg"), expected.bytes);
  struct stat info {};
  ASSERT_EQ(stat(dir.file("BUROLINK.cfg").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Two operators of one folder in the configuration menu at once: the second
// save is told of the first, and overwrites only when asked.
TEST_F(ConfigTerminal, TwoOperatorsSavingInTurnAreToldOfEachOther) {
  TmuxSession other;
  TmuxOptions options;
  options.directory = dir.path();
  options.env = {{"BUROLINK_COM1", "none"}, {"BUROLINK_COM2", "none"},
                 {"BUROLINK_COM3", "none"}, {"BUROLINK_COM4", "none"},
                 {"BUROLINK_LPT1", dir.file("printer2.out")}};
  ASSERT_TRUE(other.start(shellQuote(BUROLINK_BINARY), options)) << other.lastError();
  for (TmuxSession* session : {&tmux, &other}) {
    ASSERT_TRUE(session->waitFor("Main Menu", 10)) << session->capture();
    session->sendKeys({"b"});
    ASSERT_TRUE(session->waitFor("Edit Configuration File Menu", 10)) << session->capture();
    session->sendKeys({"a"});
    ASSERT_TRUE(session->waitFor("HARDWARE", 10)) << session->capture();
  }
  // A makes the port 3 and saves; B makes it 4, and is told.
  tmux.sendKeys({"C-e", "3", "Enter", "Escape"});
  whenShown("Edit Configuration File Menu", {"x"});
  whenShown("Save CFG File?", {"y", "Enter"});
  ASSERT_TRUE(tmux.waitFor("Data Saved!", 10)) << tmux.capture();
  other.sendKeys({"C-e", "4", "Enter", "Escape"});
  ASSERT_TRUE(other.waitFor("Edit Configuration File Menu", 10)) << other.capture();
  other.sendKeys({"x"});
  ASSERT_TRUE(other.waitFor("Save CFG File?", 10)) << other.capture();
  other.sendKeys({"y", "Enter"});
  ASSERT_TRUE(other.waitFor("BUROLINK.CFG WAS CHANGED", 10)) << other.capture();
  EXPECT_NE(other.capture().find("F1 = RELOAD   F2 = OVERWRITE   ESC = DO NOT SAVE"), std::string::npos)
      << other.capture();
  EXPECT_EQ(dir.read("BUROLINK.cfg").substr(offsets::comPort, 2), std::string("\x03\x00", 2)) << "A's save stands";
  other.sendKeys({"F2"});
  ASSERT_TRUE(other.waitFor("Data Saved!", 10)) << other.capture();
  EXPECT_EQ(dir.read("BUROLINK.cfg").substr(offsets::comPort, 2), std::string("\x04\x00", 2)) << "B overwrote, asked";
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    std::string name = entry.path().filename();
    EXPECT_EQ(name.find(".new"), std::string::npos) << name << " was left";
  }
}

}  // namespace

}  // namespace burolink
