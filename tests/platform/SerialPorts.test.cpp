// A port's setting as a pool of lines: how the list is read, and that each
// line goes to its own driver, a locked device refused as on a plain port.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial/SerialPorts.h"
#include "serial/SerialSettings.h"
#include "support/TestPlatform.h"

namespace burolink {

namespace {

using std::string;
using Lines = std::vector<string>;

TEST(SerialPorts, ASettingIsReadAsItsLinesInOrder) {
  struct Case {
    string setting;
    Lines lines;
  };
  const Case cases[] = {
      {"/dev/ttyACM0", {"/dev/ttyACM0"}},
      {" /dev/odd name ", {" /dev/odd name "}},  // no comma: the setting as it stands
      {"none", {"none"}},
      {"rfc2217://pool:3001,rfc2217://pool:3002,/dev/ttyACM0",
       {"rfc2217://pool:3001", "rfc2217://pool:3002", "/dev/ttyACM0"}},
      {" /dev/ttyACM0 , ,tcp://[::1]:4000,", {"/dev/ttyACM0", "tcp://[::1]:4000"}},
      {",,", {",,"}},
  };
  for (const Case& c : cases) EXPECT_EQ(linesOf(c.setting), c.lines) << c.setting;
}

// A pseudo-terminal to stand for a modem's device.
struct Pty {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  string path;
  Pty() {
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) path = ptsname(master);
  }
  ~Pty() {
    if (master >= 0) close(master);
  }
};

TEST(SerialPorts, EachLineOfAPoolOpensItsOwnDevice) {
  TempDir dir;
  dir.write("console", "tty0 ttyS0\n");
  Pty locked, free;
  ASSERT_FALSE(locked.path.empty());
  ASSERT_FALSE(free.path.empty());
  SerialSettings settings;
  settings.consoleList = dir.file("console");
  settings.lockDirs = {dir.path()};
  const string network = "tcp://127.0.0.1:9";
  settings.devices = {locked.path + "," + free.path + "," + network, free.path, "none", "none"};
  SerialPorts serial(settings);

  EXPECT_EQ(serial.lineCount(1), 3);
  EXPECT_EQ(serial.lineCount(2), 1);
  EXPECT_EQ(serial.deviceOf(1), locked.path + "," + free.path + "," + network);
  EXPECT_EQ(serial.deviceOf(2), free.path) << "a plain port is named as before";
  EXPECT_EQ(serial.deviceOfLine(1, 3), network);

  // Another program holds the first device.
  int holder = open(locked.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  serial.chooseLine(1, 1);
  EXPECT_EQ(serial.openPort(1, standardLineFormat(2400)), serialerror::portInUse);
  EXPECT_NE(serial.failureDetail().find(locked.path), string::npos) << serial.failureDetail();
  serial.chooseLine(1, 2);
  ASSERT_EQ(serial.openPort(1, standardLineFormat(2400)), serialerror::none) << serial.failureDetail();
  ASSERT_EQ(serial.sendText("at\r\n"), serialerror::none);
  char got[8] = {};
  ssize_t n = 0;
  for (int tries = 0; tries < 100 && n <= 0; ++tries) {
    n = read(free.master, got, sizeof got - 1);
    if (n <= 0) usleep(10000);
  }
  EXPECT_EQ(string(got, n > 0 ? static_cast<std::size_t>(n) : 0), "at\r\n");
  serial.closePort();
  close(holder);
}

}  // namespace

}  // namespace burolink
