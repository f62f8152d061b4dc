// The settings files as the real program meets them: a login's file under a
// temporary XDG_CONFIG_HOME or HOME, what --settings says of it, the readers
// that take its values, and a file that is refused before the terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "journal/CallJournal.h"
#include "support/RunCommand.h"
#include "support/TestPlatform.h"

namespace burolink {

namespace {

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// The program with the login's settings folder in `configHome`; the ports
// the test does not leave to the file are set, so nothing real is touched.
std::string program(const std::string& configHome, const std::string& environment = "BUROLINK_COM1=none") {
  return "env -u BUROLINK_DIR -u BUROLINK_LPT1 -u BUROLINK_ORGANISATION -u ESCDELAY -u NO_COLOR "
         "XDG_CONFIG_HOME=" + quoted(configHome) + " BUROLINK_COM2=none BUROLINK_COM3=none BUROLINK_COM4=none " +
         environment + " " + quoted(BUROLINK_BINARY);
}

std::string lineWith(const std::string& text, const std::string& start) {
  std::size_t at = text.find("\n" + start);
  if (at == std::string::npos) return {};
  std::size_t end = text.find('\n', at + 1);
  return text.substr(at + 1, end - at - 1);
}

}  // namespace

TEST(SettingsCommand, TheLoginsFileIsReadByEveryCommandAndShownWithItsLines) {
  TempDir config;
  TempDir data;
  std::filesystem::create_directories(config.file("burolink"));
  config.write("burolink/burolink.conf",
               "# the front desk\n"
               "BUROLINK_DIR=" + data.path() + "\n"
               "BUROLINK_COM1=/dev/serial/by-id/usb-modem-if00\n"
               "ESCDELAY=soon\n");
  CallRecord record;
  record.bureau = "TRW";
  record.bytes = 31337;
  data.write(journalFileName, journalLine(record));

  // The journal of the folder the file names.
  CommandResult journal = runCommand(program(config.path()) + " --journal 2>&1");
  EXPECT_EQ(journal.status, 0) << journal.output;
  EXPECT_NE(journal.output.find("31337"), std::string::npos) << journal.output;

  CommandResult shown = runCommand(program(config.path()) + " --settings 2>&1");
  ASSERT_EQ(shown.status, 0) << shown.output;
  std::string file = config.file("burolink/burolink.conf");
  EXPECT_NE(shown.output.find("  login:   " + file + "\n"), std::string::npos) << shown.output;
  EXPECT_NE(lineWith(shown.output, "BUROLINK_DIR=" + data.path()).find(file + ", line 2"), std::string::npos)
      << shown.output;
  // The environment wins over the file.
  EXPECT_NE(lineWith(shown.output, "BUROLINK_COM1=none").find("environment"), std::string::npos) << shown.output;
  EXPECT_NE(lineWith(shown.output, "BUROLINK_COM3=none").find("environment"), std::string::npos) << shown.output;
  // A value the program cannot use is shown as what it does instead.
  EXPECT_NE(lineWith(shown.output, "ESCDELAY=25").find(file + ", line 4 ('soon' is no delay"), std::string::npos)
      << shown.output;
  EXPECT_NE(lineWith(shown.output, "BUROLINK_LPT1=/dev/lp0").find("default"), std::string::npos) << shown.output;

  // Without the variable, the file's port; --dir wins over the file's folder.
  CommandResult fromFile = runCommand(program(config.path(), "") + " --dir /tmp --settings 2>&1");
  ASSERT_EQ(fromFile.status, 0) << fromFile.output;
  EXPECT_NE(lineWith(fromFile.output, "BUROLINK_COM1=/dev/serial/by-id/usb-modem-if00").find(file + ", line 3"),
            std::string::npos)
      << fromFile.output;
  EXPECT_NE(lineWith(fromFile.output, "BUROLINK_DIR=/tmp").find("--dir"), std::string::npos) << fromFile.output;
}

TEST(SettingsCommand, ARefusedFileStopsEveryCommandAndTheScreenBeforeTheTerminal) {
  TempDir config;
  std::filesystem::create_directories(config.file("burolink"));
  config.write("burolink/burolink.conf", "BUROLINK_LPT1=|lp\nBUROLINK_PRINTER=|lp\n");
  std::string expected = "burolink: " + config.file("burolink/burolink.conf") +
                         ":2: unknown setting 'BUROLINK_PRINTER' (the settings are BUROLINK_COM1,";
  for (const char* words : {"", " /FILE", " --settings", " --journal", " --list-ports"}) {
    SCOPED_TRACE(words);
    CommandResult out = runCommand(program(config.path()) + words + " 2>/dev/null");
    EXPECT_EQ(out.status, 2);
    EXPECT_EQ(out.output, "") << "nothing on standard output, no screen";
    CommandResult err = runCommand(program(config.path()) + words + " 2>&1 >/dev/null");
    EXPECT_EQ(err.output.rfind(expected, 0), 0u) << err.output;
  }
  // --help and --version still answer, so that the fix can be looked up.
  EXPECT_EQ(runCommand(program(config.path()) + " -h").status, 0);
  EXPECT_EQ(runCommand(program(config.path()) + " -V").status, 0);

  // With XDG_CONFIG_HOME unset the file is under HOME.
  TempDir home;
  std::filesystem::create_directories(home.file(".config/burolink"));
  home.write(".config/burolink/burolink.conf", "NOCOLOR=1\n");
  CommandResult underHome = runCommand("env -u XDG_CONFIG_HOME HOME=" + quoted(home.path()) +
                                       " BUROLINK_COM1=none BUROLINK_COM2=none BUROLINK_COM3=none "
                                       "BUROLINK_COM4=none " + quoted(BUROLINK_BINARY) + " --settings 2>&1");
  EXPECT_EQ(underHome.status, 2);
  EXPECT_NE(underHome.output.find(home.path() + "/.config/burolink/burolink.conf:1: unknown setting 'NOCOLOR'"),
            std::string::npos)
      << underHome.output;
}

TEST(SettingsCommand, ListPortsOpensNothingAndEndsWell) {
  TempDir config;
  CommandResult listed = runCommand(program(config.path()) + " --list-ports 2>&1");
  EXPECT_EQ(listed.status, 0) << listed.output;
  EXPECT_FALSE(listed.output.empty());
  EXPECT_EQ(listed.output.back(), '\n');
}

}  // namespace burolink
