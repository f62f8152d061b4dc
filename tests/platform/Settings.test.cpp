// The settings files: their lines, their order under the environment, and
// the files and lines that are refused.
#include "system/Settings.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/TestPlatform.h"

namespace burolink {

namespace {

// A variable set (or unset) for one test and restored after it.
class ScopedVariable {
 public:
  // The old value is copied into a string because the pointer getenv gives may not survive the
  // setenv below. A null value means unset, which differs from an empty string: the tests use
  // both.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // An absent old_ means the variable did not exist, so it is removed again rather than left
  // behind empty.
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The environment's value comes in as an argument, null for no variable, so precedence can be
// tried without touching the process's own variables.
SettingValue valueOf(const SettingsFromFiles& read, const char* name, const char* environment = nullptr) {
  return resolveSetting(read, name, environment);
}

}  // namespace

TEST(Settings, TheLoginsFileWinsOverTheMachinesAndTheEnvironmentOverBoth) {
  TempDir dir;
  dir.write("machine.conf",
            "# the office's printer and ports\n"
            "BUROLINK_LPT1=|lp -d front\n"
            "\n"
            "   BUROLINK_COM1 = /dev/ttyUSB0   \n"
            "BUROLINK_ORGANISATION=\"  Demo Loan Office \"\r\n"
            "ESCDELAY=100\n"
            "ESCDELAY=40\n");
  dir.write("login.conf",
            "\t# mine\n"
            "BUROLINK_COM1='/dev/serial/by-id/usb-modem-if00'\n"
            "NO_COLOR=1");
  SettingsFromFiles read;
  std::string problem;
  ASSERT_TRUE(readSettingsFiles(SettingsFiles{dir.file("machine.conf"), dir.file("login.conf")}, read, problem))
      << problem;

  struct Case {
    const char* name;
    const char* environment;
    std::string value;
    SettingSource source;
    std::string file;
    int line;
  } cases[] = {
      {"BUROLINK_LPT1", nullptr, "|lp -d front", SettingSource::machineFile, dir.file("machine.conf"), 2},
      {"BUROLINK_COM1", nullptr, "/dev/serial/by-id/usb-modem-if00", SettingSource::loginFile,
       dir.file("login.conf"), 2},
      {"BUROLINK_COM1", "none", "none", SettingSource::environment, "", 0},
      // An empty variable is an unset one, as it always was: the files hold.
      {"BUROLINK_COM1", "", "/dev/serial/by-id/usb-modem-if00", SettingSource::loginFile, dir.file("login.conf"), 2},
      // Quotes around the whole value go; the blanks inside them stay.
      {"BUROLINK_ORGANISATION", nullptr, "  Demo Loan Office ", SettingSource::machineFile,
       dir.file("machine.conf"), 5},
      // The later of two lines holds.
      {"ESCDELAY", nullptr, "40", SettingSource::machineFile, dir.file("machine.conf"), 7},
      {"NO_COLOR", nullptr, "1", SettingSource::loginFile, dir.file("login.conf"), 3},
      {"BUROLINK_DIR", nullptr, "", SettingSource::none, "", 0},
      {"BUROLINK_DIR", "/srv/office", "/srv/office", SettingSource::environment, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " with " + (c.environment ? c.environment : "no variable"));
    SettingValue got = valueOf(read, c.name, c.environment);
    EXPECT_EQ(got.value, c.value);
    EXPECT_EQ(got.source, c.source);
    EXPECT_EQ(got.file, c.file);
    EXPECT_EQ(got.line, c.line);
  }

  // What the program's readers see once the files are the process's own.
  SettingsFromFiles before = settingsFilesInUse();
  // The files in use are shared by the whole process, so the earlier ones are kept in before and
  // put back at the end. The checks between are EXPECTs, which let the test run on to that point
  // when one fails.
  useSettingsFiles(read);
  {
    // Whatever the machine running the tests has set must not decide the result, so each variable
    // read below is pinned or unset first.
    ScopedVariable unsetPrinter("BUROLINK_LPT1", nullptr);
    ScopedVariable port("BUROLINK_COM1", "none");
    ScopedVariable emptyColour("NO_COLOR", "");
    ScopedVariable noDir("BUROLINK_DIR", nullptr);
    EXPECT_STREQ(setting("BUROLINK_LPT1"), "|lp -d front");
    EXPECT_STREQ(setting("BUROLINK_COM1"), "none");
    EXPECT_STREQ(setting("NO_COLOR"), "1");
    // setting gives a null pointer for a name found nowhere, where resolveSetting gives an empty
    // value with the source none.
    EXPECT_EQ(setting("BUROLINK_DIR"), nullptr);
  }
  useSettingsFiles(before);
}

TEST(Settings, AbsentFilesAreEmptyAndBadLinesAreRefusedWithTheirFileAndLine) {
  TempDir dir;
  SettingsFromFiles read;
  std::string problem;
  // A missing file and a missing folder both count as no settings; so does an empty path, tried
  // next.
  EXPECT_TRUE(readSettingsFiles(SettingsFiles{dir.file("none.conf"), dir.file("no/such/folder.conf")}, read, problem))
      << problem;
  EXPECT_TRUE(readSettingsFiles(SettingsFiles{dir.file("none.conf"), ""}, read, problem)) << problem;
  EXPECT_EQ(valueOf(read, "BUROLINK_LPT1").source, SettingSource::none);

  // Each problem starts at the colon after the file's path. The name is whatever stands before the
  // equals sign, so export stays part of it and =none has the empty name.
  struct Case {
    const char* text;
    std::string problem;
  } cases[] = {
      {"BUROLINK_COM1=/dev/ttyUSB0\nBUROLINK_COM5=/dev/ttyUSB1\n", ":2: unknown setting 'BUROLINK_COM5'"},
      {"# lower case is another name\nburolink_lpt1=|lp\n", ":2: unknown setting 'burolink_lpt1'"},
      {"export BUROLINK_COM1=/dev/ttyUSB0\n", ":1: unknown setting 'export BUROLINK_COM1'"},
      {"\n\nBUROLINK_COM1\n", ":3: not a NAME=value line"},
      {"=none\n", ":1: unknown setting ''"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    dir.write("bad.conf", c.text);
    // Refused in either place; in the login's file after a good machine file.
    dir.write("good.conf", "BUROLINK_LPT1=|lp\n");
    for (SettingsFiles files : {SettingsFiles{dir.file("bad.conf"), ""},
                                SettingsFiles{dir.file("good.conf"), dir.file("bad.conf")}}) {
      problem.clear();
      EXPECT_FALSE(readSettingsFiles(files, read, problem));
      // rfind from position 0 asks whether the message begins with this text; more may follow it,
      // such as the list of known names.
      EXPECT_EQ(problem.rfind(dir.file("bad.conf") + c.problem, 0), 0u) << problem;
    }
  }
  // The refusal names the settings there are.
  dir.write("bad.conf", "TERM=xterm\n");
  EXPECT_FALSE(readSettingsFiles(SettingsFiles{dir.file("bad.conf"), ""}, read, problem));
  EXPECT_NE(problem.find("BUROLINK_COM1"), std::string::npos) << problem;
  EXPECT_NE(problem.find("NO_COLOR"), std::string::npos) << problem;
}

TEST(Settings, AFileOthersCouldChangeOrThatIsNoFileIsRefused) {
  TempDir dir;
  SettingsFromFiles read;
  std::string problem;
  dir.write("open.conf", "BUROLINK_LPT1=|lp\n");
  // A print command from a file any login can write would run as whoever starts the program.
  ASSERT_EQ(::chmod(dir.file("open.conf").c_str(), 0666), 0);
  // The line in the file is a good one, so only the mode can cause the refusal.
  EXPECT_FALSE(readSettingsFiles(SettingsFiles{dir.file("open.conf"), ""}, read, problem));
  EXPECT_NE(problem.find("not writable by others"), std::string::npos) << problem;
  // Group-writable stays possible for an office's administrators.
  ASSERT_EQ(::chmod(dir.file("open.conf").c_str(), 0664), 0);
  EXPECT_TRUE(readSettingsFiles(SettingsFiles{dir.file("open.conf"), ""}, read, problem)) << problem;

  // Mode 0755 keeps the folder clear of the rule on writing by others, so its kind is what gets it
  // refused.
  ASSERT_EQ(::mkdir(dir.file("folder.conf").c_str(), 0755), 0);
  EXPECT_FALSE(readSettingsFiles(SettingsFiles{dir.file("folder.conf"), ""}, read, problem));
  EXPECT_EQ(problem, dir.file("folder.conf") + ": not a regular file");

  // One long comment line with nothing wrong in it but its length: 70000 bytes.
  dir.write("huge.conf", std::string(70000, '#'));
  EXPECT_FALSE(readSettingsFiles(SettingsFiles{dir.file("huge.conf"), ""}, read, problem));
  EXPECT_NE(problem.find("too large"), std::string::npos) << problem;

  // Root reads a file whatever its mode, so this part would fail for root. Mode 0000 also passes
  // the rule on writing by others, which leaves the denied read as the cause.
  if (::geteuid() != 0) {
    dir.write("secret.conf", "BUROLINK_LPT1=|lp\n");
    ASSERT_EQ(::chmod(dir.file("secret.conf").c_str(), 0000), 0);
    EXPECT_FALSE(readSettingsFiles(SettingsFiles{dir.file("secret.conf"), ""}, read, problem));
    EXPECT_EQ(problem, dir.file("secret.conf") + ": Permission denied");
  }
}

TEST(Settings, TheLoginsFileFollowsXdgConfigHomeElseTheHomeFolder) {
  struct Case {
    const char* configHome;
    const char* home;
    std::string expected;
  } cases[] = {
      {"/srv/config", "/home/ann", "/srv/config/burolink/burolink.conf"},
      {nullptr, "/home/ann", "/home/ann/.config/burolink/burolink.conf"},
      {"", "/home/ann", "/home/ann/.config/burolink/burolink.conf"},
      // A relative XDG_CONFIG_HOME is not to be used.
      {"config", "/home/ann", "/home/ann/.config/burolink/burolink.conf"},
  };
  for (const Case& c : cases) {
    ScopedVariable configHome("XDG_CONFIG_HOME", c.configHome);
    ScopedVariable home("HOME", c.home);
    EXPECT_EQ(loginSettingsPath(), c.expected) << (c.configHome ? c.configHome : "unset");
  }
  // Without HOME the password database names the home folder.
  ScopedVariable configHome("XDG_CONFIG_HOME", nullptr);
  ScopedVariable home("HOME", nullptr);
  std::string path = loginSettingsPath();
  // An empty path is accepted, as for a user without an entry in that database.
  if (!path.empty()) {
    EXPECT_NE(path.find("/.config/burolink/burolink.conf"), std::string::npos) << path;
  }
}

}  // namespace burolink
