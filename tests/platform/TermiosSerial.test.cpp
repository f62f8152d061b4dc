// The termios serial driver on real pseudo-terminals. Every port is named
// explicitly; the machine's own serial devices are never touched.
#include "serial/SerialPorts.h"
#include "serial/TermiosSerial.h"
#include "printer/LinuxPrinter.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "serial/SerialLock.h"
#include "serial/SerialSpeed.h"
#include "system/Signals.h"
#include "support/TestPlatform.h"
#include "support/TypedKeys.h"

namespace burolink {

namespace {

constexpr char xon = 17;
constexpr char xoff = 19;

// A pseudo-terminal; the test keeps the far end (master) and one descriptor
// of the near end, to read the line settings the driver leaves.
struct Pty {
  int master = -1;
  int slave = -1;
  std::string path;

  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    path = ptsname(master);
    slave = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    hangUp();
  }
  void hangUp() {
    if (master >= 0) close(master);
    master = -1;
  }
  termios settings() const {
    termios t{};
    tcgetattr(slave, &t);
    return t;
  }
  std::string lockName() const { return lockNameOf(path); }
};

std::string pidText(long pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%10ld\n", pid);
  return text;
}

// A driver whose COM1 is the given path and whose other ports are absent.
struct Rig {
  TempDir dir;
  Pty pty;
  SerialSettings settings;

  Rig() {
    dir.write("console", "tty0 ttyS0\n");
    settings.devices = {pty.path, "none", "none", "none"};
    settings.consoleList = dir.file("console");
    settings.lockDirs = {dir.path()};
  }
};

int openStandard(TermiosSerial& serial, long speed = 2400, FlowControl flow = FlowControl::xonXoff) {
  LineFormat format = standardLineFormat(speed);
  format.flowControl = flow;
  return serial.openPort(1, format);
}

void writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 100);
    }
  }
}

// Reads from fd until count bytes came or a generous limit passed.
std::string readBytes(int fd, size_t count) {
  std::string got;
  for (int waits = 0; got.size() < count && waits < 100; ++waits) {
    char buffer[4096];
    ssize_t n = read(fd, buffer, std::min(sizeof buffer, count - got.size()));
    if (n > 0) {
      got.append(buffer, static_cast<size_t>(n));
      waits = 0;
      continue;
    }
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, 50);
  }
  return got;
}

// Waits until the driver's device holds count received bytes, so that one
// dataWaiting takes all of them.
// The kernel moves bytes from the far end in pieces, later on a busy machine:
// wait (up to about 4 s) until all of them are there, not just the first.
bool waitReceived(const TermiosSerial& serial, int count) {
  for (int waits = 0; waits < 800; ++waits) {
    int queued = 0;
    if (ioctl(serial.waitHandle(), FIONREAD, &queued) == 0 && queued >= count) return true;
    poll(nullptr, 0, 5);
  }
  return false;
}

std::string pattern(size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i) text += static_cast<char>('A' + i % 26);
  return text;
}

std::string readChars(TermiosSerial& serial, size_t count) {
  std::string got;
  for (size_t i = 0; i < count; ++i) got += static_cast<char>(serial.readChar());
  return got;
}

TEST(TermiosSerial, RefusesWhatItMustNotOpen) {
  struct Case {
    const char* name;
    int port;
    std::function<std::string(Rig&)> arrange;  // the path for COM1
    int expected;
  };
  const Case cases[] = {
      {"port 0", 0, [](Rig& r) { return r.pty.path; }, serialerror::badPortNumber},
      {"port 5", 5, [](Rig& r) { return r.pty.path; }, serialerror::badPortNumber},
      {"none", 1, [](Rig&) { return std::string("none"); }, serialerror::portAbsent},
      {"missing path", 1, [](Rig& r) { return r.dir.file("no-such-modem"); }, serialerror::noSuchDevice},
      {"regular file", 1,
       [](Rig& r) {
         r.dir.write("modem", "at\r\n");
         return r.dir.file("modem");
       },
       serialerror::notATerminal},
      {"directory", 1, [](Rig& r) { return r.dir.path(); }, serialerror::notATerminal},
      {"character device that is no terminal", 1, [](Rig&) { return std::string("/dev/null"); },
       serialerror::notATerminal},
      {"console, reached through a symlink", 1,
       [](Rig& r) {
         r.dir.write("console", "tty0 " + r.pty.path.substr(5) + "\n");
         // A link that failed leaves no path to open: the case then fails.
         if (symlink(r.pty.path.c_str(), r.dir.file("modem").c_str()) != 0) return std::string();
         return r.dir.file("modem");
       },
       serialerror::systemConsole},
      {"lock of a live process", 1,
       [](Rig& r) {
         r.dir.write(r.pty.lockName(), pidText(getppid()));
         return r.pty.path;
       },
       serialerror::portInUse},
      {"lock naming no process", 1,
       [](Rig& r) {
         r.dir.write(r.pty.lockName(), "garbage\n");
         return r.pty.path;
       },
       serialerror::portInUse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.settings.devices[0] = c.arrange(rig);
    std::string lockBefore = rig.dir.read(rig.pty.lockName());
    termios before = rig.pty.settings();
    TermiosSerial serial(rig.settings);
    EXPECT_EQ(serial.openPort(c.port, standardLineFormat(2400)), c.expected);
    EXPECT_EQ(serial.lastError(), c.expected);
    EXPECT_FALSE(serial.isOpen());
    EXPECT_EQ(serial.waitHandle(), -1);
    // A refused device is left exactly as it was, lock and settings.
    EXPECT_EQ(rig.dir.read(rig.pty.lockName()), lockBefore);
    termios after = rig.pty.settings();
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(serial.sendText("at\r\n"), 0);  // nothing open: nothing sent
  }
}

std::string commOf(long pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// What the operator reads beside the failure number: the port, the device,
// the reason in words and the fix where there is one.
TEST(TermiosSerial, EachRefusalIsToldWithThePortTheDeviceAndTheReason) {
  struct Case {
    const char* name;
    std::function<std::string(Rig&)> arrange;  // the path for COM1
    std::function<std::string(const std::string& path)> told;
  };
  const Case cases[] = {
      {"none", [](Rig&) { return std::string("none"); },
       [](const std::string&) { return std::string("COM1 is set to none (BUROLINK_COM1)"); }},
      {"missing path", [](Rig& r) { return r.dir.file("ttyUSB9"); },
       [](const std::string& path) { return "COM1 = " + path + ": no such device (unplugged?)"; }},
      {"regular file",
       [](Rig& r) {
         r.dir.write("modem", "at\r\n");
         return r.dir.file("modem");
       },
       [](const std::string& path) { return "COM1 = " + path + ": not a serial device"; }},
      {"console",
       [](Rig& r) {
         r.dir.write("console", "tty0 " + r.pty.path.substr(5) + "\n");
         return r.pty.path;
       },
       [](const std::string& path) { return "COM1 = " + path + ": the system console, never opened"; }},
      {"lock of a live process",
       [](Rig& r) {
         r.dir.write(r.pty.lockName(), pidText(getppid()));
         return r.pty.path;
       },
       [](const std::string& path) {
         return "COM1 = " + path + ": in use by process " + std::to_string(getppid()) + " (" + commOf(getppid()) + ")";
       }},
      {"lock naming no process",
       [](Rig& r) {
         r.dir.write(r.pty.lockName(), "garbage\n");
         return r.pty.path;
       },
       [](const std::string& path) { return "COM1 = " + path + ": in use: held by another program"; }},
      {"flock of another descriptor",
       [](Rig& r) {
         if (flock(r.pty.slave, LOCK_EX | LOCK_NB) != 0) return std::string();
         return r.pty.path;
       },
       [](const std::string& path) {
         return "COM1 = " + path + ": in use by process " + std::to_string(getpid()) + " (" + commOf(getpid()) + ")";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.settings.devices[0] = c.arrange(rig);
    TermiosSerial serial(rig.settings);
    EXPECT_NE(serial.openPort(1, standardLineFormat(2400)), 0);
    EXPECT_EQ(serial.failureDetail(), c.told(rig.settings.devices[0]));
    flock(rig.pty.slave, LOCK_UN);
    EXPECT_EQ(serial.openPort(2, standardLineFormat(2400)), serialerror::portAbsent);
    EXPECT_EQ(serial.failureDetail(), "COM2 is set to none (BUROLINK_COM2)") << "each open tells its own";
  }
  Rig rig;
  TermiosSerial serial(rig.settings);
  ASSERT_EQ(openStandard(serial), 0);
  EXPECT_EQ(serial.failureDetail(), "") << "an open that worked leaves nothing to tell";
}

TEST(TermiosSerial, PermissionDeniedIsItsOwnFailure) {
  if (geteuid() == 0) GTEST_SKIP() << "root may open any device";
  Rig rig;
  ASSERT_EQ(chmod(rig.pty.path.c_str(), 0), 0);
  TermiosSerial serial(rig.settings);
  EXPECT_EQ(openStandard(serial), serialerror::permissionDenied);
  EXPECT_EQ(serial.failureDetail().rfind("COM1 = " + rig.pty.path + ": Permission denied", 0), 0u)
      << serial.failureDetail();
}

TEST(TermiosSerial, RefusesAFormatOutsideItsSetsAndLeavesTheDeviceAlone) {
  struct Case {
    const char* name;
    std::function<void(LineFormat&)> spoil;
  };
  const Case cases[] = {
      {"no speed", [](LineFormat& f) { f.speed = 0; }},
      {"negative speed", [](LineFormat& f) { f.speed = -2400; }},
      {"speed beyond 32 bits", [](LineFormat& f) { f.speed = 1L << 40; }},
      {"9 data bits", [](LineFormat& f) { f.dataBits = static_cast<DataBits>(9); }},
      {"parity 3", [](LineFormat& f) { f.parity = static_cast<Parity>(3); }},
      {"stop bits 0", [](LineFormat& f) { f.stopBits = static_cast<StopBits>(0); }},
      {"handshake 4", [](LineFormat& f) { f.flowControl = static_cast<FlowControl>(4); }},
      {"carrier watch 1", [](LineFormat& f) { f.carrierWatch = static_cast<CarrierWatch>(1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    termios before = rig.pty.settings();
    LineFormat format = standardLineFormat(2400);
    c.spoil(format);
    TermiosSerial serial(rig.settings);
    EXPECT_EQ(serial.openPort(1, format), serialerror::badSetting);
    EXPECT_FALSE(serial.isOpen());
    EXPECT_FALSE(rig.dir.has(rig.pty.lockName()));
    EXPECT_EQ(rig.pty.settings().c_cflag, before.c_cflag);
  }
}

TEST(TermiosSerial, LockFileTakenReplacingAStaleOneAndRemovedAtClose) {
  struct Case {
    const char* name;
    std::string existing;  // the lock file before openPort; empty for none
  };
  const Case cases[] = {
      {"no lock", ""},
      {"lock of a dead process", pidText(999999999)},  // above any pid_max
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    if (!c.existing.empty()) rig.dir.write(rig.pty.lockName(), c.existing);
    TermiosSerial serial(rig.settings);
    ASSERT_EQ(openStandard(serial), 0);
    EXPECT_EQ(rig.dir.read(rig.pty.lockName()), pidText(getpid()));
    // A second user of the same port is refused while the first holds it.
    TermiosSerial other(rig.settings);
    EXPECT_EQ(openStandard(other), serialerror::portInUse);
    EXPECT_TRUE(rig.dir.has(rig.pty.lockName()));
    serial.closePort();
    EXPECT_FALSE(rig.dir.has(rig.pty.lockName()));
    EXPECT_EQ(openStandard(other), 0);
  }
}

// A lock file that names no live process blocked the port for good (error
// 55 on every try), and any local user can make one. After a short grace
// period, for one being written, it is stale and taken over.
TEST(TermiosSerial, LockFileNamingNoProcessIsTakenOverAfterAGracePeriod) {
  struct Case {
    const char* name;
    std::string content;
    bool link;         // a symbolic link to nowhere instead of a file
    long ageSeconds;   // negative: dated in the future
    bool taken;
  };
  const Case cases[] = {
      {"empty, just written", "", false, 0, false},
      {"half a pid, just written", "     ", false, 1, false},
      {"empty, a minute old", "", false, 60, true},
      {"not a pid, a minute old", "hello\n", false, 60, true},
      {"pid 0, a minute old", pidText(0), false, 60, true},
      {"a link to nowhere, a minute old", "", true, 60, true},
      {"empty, dated an hour ahead", "", false, -3600, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    const std::string lock = rig.dir.file(rig.pty.lockName());
    if (c.link) {
      ASSERT_EQ(symlink(rig.dir.file("nowhere").c_str(), lock.c_str()), 0);
    } else {
      rig.dir.write(rig.pty.lockName(), c.content);
    }
    timespec when[2];
    clock_gettime(CLOCK_REALTIME, &when[0]);
    when[0].tv_sec -= c.ageSeconds;
    when[1] = when[0];
    ASSERT_EQ(utimensat(AT_FDCWD, lock.c_str(), when, AT_SYMLINK_NOFOLLOW), 0);
    TermiosSerial serial(rig.settings);
    if (c.taken) {
      ASSERT_EQ(openStandard(serial), 0);
      EXPECT_EQ(rig.dir.read(rig.pty.lockName()), pidText(getpid()));
      serial.closePort();
      EXPECT_FALSE(rig.dir.has(rig.pty.lockName()));
    } else {
      EXPECT_EQ(openStandard(serial), serialerror::portInUse);
      struct stat info {};
      ASSERT_EQ(lstat(lock.c_str(), &info), 0) << "a lock being written was removed";
    }
  }
}

TEST(TermiosSerial, FlockAloneWhereNoLockDirectoryIsWritable) {
  Rig rig;
  rig.settings.lockDirs = {rig.dir.file("missing-dir")};
  TermiosSerial serial(rig.settings);
  ASSERT_EQ(openStandard(serial), 0);
  TermiosSerial other(rig.settings);
  EXPECT_EQ(openStandard(other), serialerror::portInUse);
  serial.closePort();
  EXPECT_EQ(openStandard(other), 0);
}

TEST(TermiosSerial, DeviceLockedByAnotherDescriptorIsRefused) {
  Rig rig;
  ASSERT_EQ(flock(rig.pty.slave, LOCK_EX | LOCK_NB), 0);
  TermiosSerial serial(rig.settings);
  EXPECT_EQ(openStandard(serial), serialerror::portInUse);
  EXPECT_FALSE(rig.dir.has(rig.pty.lockName()));  // its own lock file given back
  flock(rig.pty.slave, LOCK_UN);
  EXPECT_EQ(openStandard(serial), 0);
}

// Whether this kernel's pseudo-terminals keep 7 bits and even parity at all.
bool ptyKeepsSevenEvenParity() {
  Pty pty;
  termios t = pty.settings();
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS7 | PARENB;
  tcsetattr(pty.slave, TCSANOW, &t);
  termios back = pty.settings();
  return (back.c_cflag & CSIZE) == CS7 && (back.c_cflag & PARENB);
}

TEST(TermiosSerial, LineSettingsAppliedAndRestored) {
  const bool sevenEven = ptyKeepsSevenEvenParity();
  struct Case {
    long speed;
    bool dtrAtClose;
  };
  for (Case c : {Case{1200, true}, Case{2400, false}, Case{19200, true}, Case{12345, true}}) {
    SCOPED_TRACE(c.speed);
    Rig rig;
    termios original = rig.pty.settings();
    original.c_cflag |= HUPCL;  // as a serial port usually has it
    ASSERT_EQ(tcsetattr(rig.pty.slave, TCSANOW, &original), 0);
    original = rig.pty.settings();
    ASSERT_TRUE(original.c_cflag & HUPCL);
    long originalSpeed = deviceSpeed(rig.pty.slave);
    TermiosSerial serial(rig.settings);
    ASSERT_EQ(openStandard(serial, c.speed), 0);
    EXPECT_GE(serial.waitHandle(), 0);

    termios t = rig.pty.settings();
    EXPECT_EQ(deviceSpeed(rig.pty.slave), c.speed);
    if (sevenEven) {
      EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
      EXPECT_TRUE(t.c_cflag & PARENB);
      EXPECT_FALSE(t.c_cflag & PARODD);
    }
    EXPECT_FALSE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_TRUE(t.c_cflag & CREAD);
    EXPECT_FALSE(t.c_cflag & HUPCL);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP));  // 17 and 19 reach the driver
    EXPECT_FALSE(t.c_oflag & OPOST);

    serial.setDtr(c.dtrAtClose);
    EXPECT_EQ(serial.lastError(), 0);  // no DTR line here, and no failure
    serial.closePort();
    termios back = rig.pty.settings();
    EXPECT_EQ(back.c_iflag, original.c_iflag);
    EXPECT_EQ(back.c_oflag, original.c_oflag);
    EXPECT_EQ(back.c_lflag, original.c_lflag);
    // DTR that stays up must not be dropped by the kernel at the last close.
    tcflag_t expectedCflag = c.dtrAtClose ? original.c_cflag & ~static_cast<tcflag_t>(HUPCL) : original.c_cflag;
    EXPECT_EQ(back.c_cflag, expectedCflag);
    EXPECT_EQ(deviceSpeed(rig.pty.slave), originalSpeed);
    EXPECT_EQ(serial.waitHandle(), -1);
    serial.closePort();  // closing again does nothing
    EXPECT_FALSE(serial.isOpen());
  }
}

// Whether this kernel's pseudo-terminals keep a control setting at all
// (some force 8 bits and no parity): mask holds the bits, value what is set.
bool ptyKeeps(tcflag_t mask, tcflag_t value) {
  Pty pty;
  termios t = pty.settings();
  t.c_cflag = (t.c_cflag & ~mask) | value;
  tcsetattr(pty.slave, TCSANOW, &t);
  return (pty.settings().c_cflag & mask) == value;
}

TEST(TermiosSerial, EachNamedFormatReachesTheDevice) {
  struct Case {
    DataBits dataBits;
    Parity parity;
    StopBits stopBits;
    FlowControl flow;
    tcflag_t expected;  // the size, parity, stop and handshake bits the device then holds
  };
  const Case cases[] = {
      {DataBits::eight, Parity::none, StopBits::one, FlowControl::none, CS8},
      {DataBits::seven, Parity::odd, StopBits::two, FlowControl::xonXoff, CS7 | PARENB | PARODD | CSTOPB},
      {DataBits::six, Parity::even, StopBits::one, FlowControl::rtsCts, CS6 | PARENB | CRTSCTS},
      {DataBits::five, Parity::none, StopBits::two, FlowControl::both, CS5 | CSTOPB | CRTSCTS},
  };
  int checked = 0;
  for (const Case& c : cases) {
    LineFormat format = standardLineFormat(9600);
    format.dataBits = c.dataBits;
    format.parity = c.parity;
    format.stopBits = c.stopBits;
    format.flowControl = c.flow;
    SCOPED_TRACE(describe(format));
    Rig rig;
    TermiosSerial serial(rig.settings);
    ASSERT_EQ(serial.openPort(1, format), 0);
    const tcflag_t held = rig.pty.settings().c_cflag;
    for (tcflag_t mask : {static_cast<tcflag_t>(CSIZE), static_cast<tcflag_t>(PARENB),
                          static_cast<tcflag_t>(PARODD), static_cast<tcflag_t>(CSTOPB),
                          static_cast<tcflag_t>(CRTSCTS)}) {
      if (!ptyKeeps(mask, c.expected & mask)) continue;
      EXPECT_EQ(held & mask, c.expected & mask) << "bits " << mask;
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);  // at least stop bits and handshake reach any pseudo-terminal
}

TEST(TermiosSerial, BytesBothWaysInOrder) {
  std::string everyByte;
  for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
  std::string withoutFlowBytes;
  for (char c : everyByte)
    if (c != xon && c != xoff) withoutFlowBytes += c;
  struct Case {
    FlowControl flow;
    std::string received;  // what readChar yields for everyByte from the far end
  };
  for (const Case& c : {Case{FlowControl::xonXoff, withoutFlowBytes}, Case{FlowControl::none, everyByte}}) {
    SCOPED_TRACE(nameOf(c.flow));
    Rig rig;
    TermiosSerial serial(rig.settings);
    ASSERT_EQ(openStandard(serial, 2400, c.flow), 0);
    EXPECT_EQ(serial.carrierLost(), 0);

    // Sent by the program, 17 and 19 go out like any other byte.
    EXPECT_EQ(serial.sendText(everyByte + everyByte), 0);
    EXPECT_EQ(readBytes(rig.pty.master, 512), everyByte + everyByte);

    writeAll(rig.pty.master, everyByte);
    ASSERT_TRUE(waitReceived(serial, 256));
    std::string got;
    while (serial.dataWaiting()) got += static_cast<char>(serial.readChar());
    EXPECT_EQ(got, c.received);
    EXPECT_EQ(serial.readChar(), 0);  // none waits

    writeAll(rig.pty.master, "discarded");
    ASSERT_TRUE(waitReceived(serial, 9));
    serial.flushInput();
    EXPECT_EQ(serial.dataWaiting(), 0);
  }
}

TEST(TermiosSerial, XoffFromTheFarEndHoldsSendTextUntilXon) {
  Rig rig;
  rig.settings.sendLimitMs = 50;
  TermiosSerial serial(rig.settings);
  ASSERT_EQ(openStandard(serial), 0);

  writeAll(rig.pty.master, std::string(1, xoff));
  ASSERT_TRUE(waitReceived(serial, 1));
  EXPECT_EQ(serial.dataWaiting(), 0);  // the XOFF is the driver's, not the program's
  // Held for the whole bound: nothing goes out, and the failure is reported.
  EXPECT_EQ(serial.sendText("abc"), serialerror::transmitTimeout);
  EXPECT_EQ(serial.lastError(), serialerror::transmitTimeout);
  writeAll(rig.pty.master, std::string(1, xon));
  ASSERT_TRUE(waitReceived(serial, 1));
  EXPECT_EQ(serial.sendText("def"), 0);
  EXPECT_EQ(readBytes(rig.pty.master, 3), "def");
  EXPECT_EQ(serial.dataWaiting(), 0);

  // A text held by an XOFF goes on when the XON comes.
  Rig patient;
  TermiosSerial waiting(patient.settings);
  ASSERT_EQ(openStandard(waiting), 0);
  writeAll(patient.pty.master, std::string(1, xoff));
  ASSERT_TRUE(waitReceived(waiting, 1));
  EXPECT_EQ(waiting.dataWaiting(), 0);
  int result = -1;
  std::thread sender([&] { result = waiting.sendText("held"); });
  writeAll(patient.pty.master, std::string(1, xon));
  std::string got = readBytes(patient.pty.master, 4);
  sender.join();
  EXPECT_EQ(got, "held");
  EXPECT_EQ(result, 0);
}

TEST(TermiosSerial, SendsXoffAbove1536WaitingBytesAndXonBelow512) {
  Rig rig;
  TermiosSerial serial(rig.settings);
  ASSERT_EQ(openStandard(serial), 0);
  const std::string incoming = pattern(1537);

  // Each step ends with a marker the program sends, so what the far end
  // reads before it is exactly what the driver sent at that step.
  writeAll(rig.pty.master, incoming.substr(0, 1536));
  ASSERT_TRUE(waitReceived(serial, 1536));
  EXPECT_EQ(serial.dataWaiting(), 1);
  serial.sendText("1");
  EXPECT_EQ(readBytes(rig.pty.master, 1), "1");  // 1536 waiting: no XOFF yet

  writeAll(rig.pty.master, incoming.substr(1536));
  ASSERT_TRUE(waitReceived(serial, 1));
  EXPECT_EQ(serial.dataWaiting(), 1);
  serial.sendText("2");
  EXPECT_EQ(readBytes(rig.pty.master, 2), std::string(1, xoff) + "2");

  std::string got = readChars(serial, 1025);  // 512 left
  serial.sendText("3");
  EXPECT_EQ(readBytes(rig.pty.master, 1), "3");
  got += readChars(serial, 1);  // 511 left
  serial.sendText("4");
  EXPECT_EQ(readBytes(rig.pty.master, 2), std::string(1, xon) + "4");
  got += readChars(serial, 511);
  EXPECT_EQ(got, incoming);
  EXPECT_EQ(serial.dataWaiting(), 0);
  serial.sendText("5");
  EXPECT_EQ(readBytes(rig.pty.master, 1), "5");  // and one XON only
}

// A send held by the far end's XOFF sleeps in one wait on the line and the
// keys: ESC ends it long before the send bound, none of the text goes out,
// and meanwhile the device is not asked again and again.
TEST(TermiosSerial, EscEndsASendHeldByXoff) {
  Rig rig;
  rig.settings.sendLimitMs = 20000;
  TermiosSerial serial(rig.settings);
  TypedKeys keys;
  ASSERT_GE(keys.waitHandle(), 0);
  serial.watchKeys(&keys);
  ASSERT_EQ(openStandard(serial), 0);
  writeAll(rig.pty.master, std::string(1, xoff));
  ASSERT_TRUE(waitReceived(serial, 1));
  EXPECT_EQ(serial.dataWaiting(), 0);

  long callsBefore = serial.deviceCalls();
  std::thread typist([&] { keys.typeEscapeAfter(300); });
  int result = serial.sendText("ATDT5551234\r");
  typist.join();
  EXPECT_EQ(result, 0) << "ESC waited for the send bound";
  EXPECT_LT(serial.deviceCalls() - callsBefore, 10) << "the held send woke in slices";

  writeAll(rig.pty.master, std::string(1, xon));
  ASSERT_TRUE(waitReceived(serial, 1));
  EXPECT_EQ(serial.dataWaiting(), 0);
  EXPECT_EQ(serial.sendText("+"), 0);  // not held now: ESC waiting stops nothing
  EXPECT_EQ(readBytes(rig.pty.master, 1), "+") << "some of the held text went out";
}

TEST(TermiosSerial, FarEndHangingUpIsALostCarrier) {
  struct Case {
    CarrierWatch carrierWatch;
    int sendResult;  // a text sent after the hang-up
  };
  for (Case c : {Case{CarrierWatch::ignored, serialerror::ioError}, Case{CarrierWatch::watched, 0}}) {
    SCOPED_TRACE(nameOf(c.carrierWatch));
    Rig rig;
    TermiosSerial serial(rig.settings);
    ASSERT_EQ(openStandard(serial), 0);
    serial.setCarrierWatch(c.carrierWatch);
    EXPECT_EQ(serial.carrierLost(), 0);
    close(rig.pty.slave);  // only the driver holds the near end now
    rig.pty.slave = -1;

    rig.pty.hangUp();
    EXPECT_EQ(serial.dataWaiting(), 0);
    EXPECT_EQ(serial.carrierLost(), 1);
    EXPECT_EQ(serial.readChar(), 0);
    EXPECT_EQ(serial.waitHandle(), -1);  // the device was closed at once
    EXPECT_FALSE(rig.dir.has(rig.pty.lockName())) << "its name is free for others at once";
    EXPECT_TRUE(serial.isOpen());        // until the program closes the port
    EXPECT_EQ(serial.sendText("ATH0\r"), c.sendResult);
    serial.setDtr(false);
    serial.flushInput();
    serial.closePort();
    EXPECT_FALSE(serial.isOpen());
    EXPECT_EQ(serial.carrierLost(), 1);  // still readable after closePort
    EXPECT_FALSE(rig.dir.has(rig.pty.lockName()));
  }
}

// The capture asks for the carrier right after ESC hung the line up: on a
// line without modem lines the close is the hang-up, so the reading says so
// even though the far end still holds its side open.
TEST(TermiosSerial, AfterTheProgramClosesTheLineTheCarrierReadsLost) {
  Rig rig;
  TermiosSerial serial(rig.settings);
  ASSERT_EQ(openStandard(serial), 0);
  serial.setCarrierWatch(CarrierWatch::watched);
  EXPECT_EQ(serial.carrierLost(), 0);
  serial.setDtr(false);
  serial.closePort();
  EXPECT_EQ(serial.carrierLost(), 1);
  ASSERT_EQ(openStandard(serial), 0);  // opened again, the line is there again
  EXPECT_EQ(serial.carrierLost(), 0);
  serial.closePort();
}

// What came while the port was not ours is no answer to what is sent next:
// a modem's "OK" from before, or the tail of the last report, which would
// also fill the ring and send the next call's first bytes behind an XOFF.
TEST(TermiosSerial, OpeningDiscardsWhatCameBefore) {
  Rig rig;
  TermiosSerial serial(rig.settings);
  termios raw = rig.pty.settings();
  cfmakeraw(&raw);
  tcsetattr(rig.pty.slave, TCSANOW, &raw);  // no echo of it to the far end
  writeAll(rig.pty.master, "OK\r\n");
  int queued = 0;
  for (int waits = 0; waits < 800 && queued < 4; ++waits) {
    ioctl(rig.pty.slave, FIONREAD, &queued);
    poll(nullptr, 0, 5);
  }
  ASSERT_EQ(queued, 4);
  ASSERT_EQ(openStandard(serial), 0);
  EXPECT_EQ(serial.dataWaiting(), 0) << "an old OK taken as the modem's answer";

  writeAll(rig.pty.master, pattern(3000));
  ASSERT_TRUE(waitReceived(serial, 3000));
  serial.closePort();
  ASSERT_EQ(openStandard(serial), 0);
  EXPECT_EQ(serial.dataWaiting(), 0);
  EXPECT_EQ(serial.sendText("AT\r"), 0);
  EXPECT_EQ(readBytes(rig.pty.master, 3), "AT\r");
  writeAll(rig.pty.master, "OK\r\n");
  ASSERT_TRUE(waitReceived(serial, 4));
  EXPECT_EQ(readChars(serial, 4), "OK\r\n");
  EXPECT_EQ(serial.dataWaiting(), 0);
}

// A far end slower than the close ("ATH0" after ESC in the dial wait) still
// gets the last bytes sent: a pseudo-terminal's queue reads empty at once.
TEST(TermiosSerial, ClosingKeepsWhatTheFarEndHasNotReadYet) {
  Rig rig;
  TermiosSerial serial(rig.settings);
  ASSERT_EQ(openStandard(serial), 0);
  EXPECT_EQ(serial.sendText("ATH0\r"), 0);
  serial.closePort();
  EXPECT_EQ(readBytes(rig.pty.master, 5), "ATH0\r");
}

// Bytes the kernel still holds for the driver's device.
int heldByKernel(const TermiosSerial& serial) {
  int queued = -1;
  ioctl(serial.waitHandle(), FIONREAD, &queued);
  return queued;
}

TEST(TermiosSerial, BytesInTheRingAnswerWithoutAskingTheDevice) {
  Rig rig;
  TermiosSerial serial(rig.settings);
  ASSERT_EQ(openStandard(serial), 0);
  writeAll(rig.pty.master, "0123456789");
  ASSERT_TRUE(waitReceived(serial, 10));
  EXPECT_EQ(serial.dataWaiting(), 1);  // all ten taken into the ring
  EXPECT_EQ(heldByKernel(serial), 0);

  writeAll(rig.pty.master, "abcde");
  ASSERT_TRUE(waitReceived(serial, 5));
  long calls = serial.deviceCalls();
  for (int pass = 0; pass < 100; ++pass) EXPECT_EQ(serial.dataWaiting(), 1);
  EXPECT_EQ(serial.deviceCalls(), calls);  // no system call while the ring has bytes
  EXPECT_EQ(heldByKernel(serial), 5);

  std::string got = readChars(serial, 10);
  EXPECT_EQ(serial.deviceCalls(), calls);
  EXPECT_EQ(serial.dataWaiting(), 1);  // the ring ran empty: now the kernel is asked
  EXPECT_EQ(heldByKernel(serial), 0);
  got += readChars(serial, 5);
  EXPECT_EQ(got, "0123456789abcde");
  EXPECT_EQ(serial.dataWaiting(), 0);
}

TEST(TermiosSerial, MoreThanTheRingHoldsWaitsInTheKernelAndNothingIsLost) {
  Rig rig;
  TermiosSerial serial(rig.settings);
  ASSERT_EQ(openStandard(serial, 2400, FlowControl::none), 0);
  const std::string incoming = pattern(3000);
  writeAll(rig.pty.master, incoming);
  ASSERT_TRUE(waitReceived(serial, 3000));
  EXPECT_EQ(serial.dataWaiting(), 1);
  EXPECT_EQ(heldByKernel(serial), 3000 - 2048);  // the ring is full, the rest waits
  std::string got;
  while (serial.dataWaiting()) got += static_cast<char>(serial.readChar());
  EXPECT_EQ(got, incoming);
  EXPECT_EQ(serial.bytesLost(), 0);  // a pseudo-terminal keeps no overrun count: none known
}

TEST(TermiosSerial, BlocksHandOutTheBytesInOrderAndTakeBackWhatWasNotUsed) {
  // Odd block and put-back sizes walk the ring's edge, with either way of
  // taking bytes into the ring.
  for (FlowControl flow : {FlowControl::none, FlowControl::xonXoff}) {
    SCOPED_TRACE(flow == FlowControl::none ? "no flow control" : "XON/XOFF");
    Rig rig;
    TermiosSerial serial(rig.settings);
    ASSERT_EQ(openStandard(serial, 2400, flow), 0);
    const std::string incoming = pattern(5000);
    std::string got;
    std::size_t sent = 0;
    for (int round = 0; got.size() < incoming.size() && round < 2000; ++round) {
      if (sent < incoming.size() && heldByKernel(serial) < 1000) {
        std::string piece = incoming.substr(sent, 700);
        sent += piece.size();
        writeAll(rig.pty.master, piece);
        ASSERT_TRUE(waitReceived(serial, 1));
      }
      unsigned char block[333];
      int taken = serial.readBlock(block, 1 + round % 333);
      if (taken <= 0) continue;
      int unused = round % 3 == 0 ? taken / 2 : 0;
      serial.putBack(block + taken - unused, unused);
      got.append(reinterpret_cast<char*>(block), static_cast<std::size_t>(taken - unused));
    }
    EXPECT_EQ(got, incoming);
    EXPECT_EQ(serial.dataWaiting(), 0);
  }
}

TEST(TermiosSerial, ThroughTheProgramsPortDriverBlocksStayBlocks) {
  // The driver that picks the local or the network driver for a port must
  // pass blocks on: one byte a call would be correct but cost a pass a byte.
  Rig rig;
  SerialPorts ports(rig.settings);
  ASSERT_EQ(ports.openPort(1, standardLineFormat(2400)), 0);
  writeAll(rig.pty.master, "0123456789");
  int queued = 0;
  for (int waits = 0; waits < 800 && queued < 10; ++waits) {
    if (ioctl(ports.waitHandle(), FIONREAD, &queued) != 0) break;
    if (queued < 10) poll(nullptr, 0, 5);
  }
  unsigned char block[64];
  ASSERT_EQ(ports.readBlock(block, 64), 10);
  ports.putBack(block + 4, 6);
  ASSERT_EQ(ports.readBlock(block, 64), 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 6), "456789");
  ports.closePort();
}

TEST(TermiosSerial, XoffGoesOutWhileTheRingIsBeingEmptiedSlowly) {
  Rig rig;
  TermiosSerial serial(rig.settings);
  ASSERT_EQ(openStandard(serial), 0);
  const std::string incoming = pattern(2000);
  writeAll(rig.pty.master, incoming.substr(0, 1000));
  ASSERT_TRUE(waitReceived(serial, 1000));
  EXPECT_EQ(serial.dataWaiting(), 1);
  writeAll(rig.pty.master, incoming.substr(1000));
  ASSERT_TRUE(waitReceived(serial, 1000));
  // A loop that takes one byte per pass asks the kernel again within a few
  // hundred passes, and the far end is stopped then.
  std::string got;
  for (int pass = 0; pass < 300; ++pass) {
    ASSERT_EQ(serial.dataWaiting(), 1);
    got += static_cast<char>(serial.readChar());
  }
  EXPECT_EQ(readBytes(rig.pty.master, 1), std::string(1, xoff));
  while (serial.dataWaiting()) got += static_cast<char>(serial.readChar());
  EXPECT_EQ(got, incoming);
  EXPECT_EQ(readBytes(rig.pty.master, 1), std::string(1, xon));
}

// Bytes the far end can read now, after a moment for the kernel to pass
// them on.
std::string heardByFarEnd(int master) {
  std::string heard;
  for (pollfd p{master, POLLIN, 0}; poll(&p, 1, 200) > 0 && (p.revents & POLLIN);) {
    char buffer[256];
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    heard.append(buffer, static_cast<std::size_t>(n));
  }
  return heard;
}

// A capture takes the ring a block a pass: at full speed the far end hears
// nothing from the driver. While the program waits for a printer that takes
// nothing, the line is still received, the far end is stopped once the ring
// fills, and let go once the capture has emptied it.
TEST(TermiosSerial, TheFarEndIsStoppedOnlyWhileAStalledPrinterHoldsTheCapture) {
  Rig rig;
  TermiosSerial serial(rig.settings);
  ASSERT_EQ(openStandard(serial, 115200), 0);
  const std::string fast = pattern(1 << 20);
  std::thread farEnd([&] { writeAll(rig.pty.master, fast); });
  std::string got;
  unsigned char block[2048];
  for (int idle = 0; got.size() < fast.size() && idle < 400;) {
    int taken = serial.readBlock(block, sizeof block);
    if (taken > 0) {
      got.append(reinterpret_cast<char*>(block), static_cast<std::size_t>(taken));
      idle = 0;
    } else {
      ++idle;
      pollfd p{serial.waitHandle(), POLLIN, 0};
      poll(&p, 1, 10);
    }
  }
  farEnd.join();
  EXPECT_EQ(got, fast);
  EXPECT_EQ(heardByFarEnd(rig.pty.master), "") << "a capture that keeps up stopped the far end";

  TempDir printerDir;
  const std::string fifo = printerDir.file("lp.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // never reads
  ASSERT_GE(reader, 0);
  LinuxPrinter stalled(fifo, 300);
  stalled.keepReceivingDuringWaits(&serial);
  const std::string held = pattern(4000);
  writeAll(rig.pty.master, held);
  ASSERT_TRUE(waitReceived(serial, 4000));
  got.clear();
  int taken = serial.readBlock(block, sizeof block);  // the capture's block...
  got.append(reinterpret_cast<char*>(block), static_cast<std::size_t>(taken));
  ASSERT_TRUE(waitReceived(serial, static_cast<int>(held.size() - got.size())));
  ASSERT_EQ(stalled.openJob(), 0);
  const std::string job(1 << 20, 'x');  // far more than a pipe holds
  EXPECT_EQ(stalled.write(job.data(), job.size()), printererror::timeout);  // ...goes to the printer
  stalled.closeJob();
  close(reader);
  EXPECT_EQ(heardByFarEnd(rig.pty.master), std::string(1, xoff));
  while ((taken = serial.readBlock(block, sizeof block)) > 0)
    got.append(reinterpret_cast<char*>(block), static_cast<std::size_t>(taken));
  EXPECT_EQ(got, held);
  EXPECT_EQ(heardByFarEnd(rig.pty.master), std::string(1, xon));
  serial.closePort();
}

TEST(TermiosSerial, CarrierReadingIsKeptForItsInterval) {
  struct Case {
    const char* name;
    int recheckMs;
    int lostRightAfterHangUp;  // carrierLost at once after the far end went
  };
  for (Case c : {Case{"asked every time", 0, 1}, Case{"reading kept", 3600 * 1000, 0}}) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.settings.carrierRecheckMs = c.recheckMs;
    TermiosSerial serial(rig.settings);
    ASSERT_EQ(openStandard(serial), 0);
    EXPECT_EQ(serial.carrierLost(), 0);
    long calls = serial.deviceCalls();
    for (int pass = 0; pass < 100; ++pass) EXPECT_EQ(serial.carrierLost(), 0);
    if (c.recheckMs > 0) EXPECT_EQ(serial.deviceCalls(), calls);
    else EXPECT_GE(serial.deviceCalls(), calls + 100);

    close(rig.pty.slave);
    rig.pty.slave = -1;
    rig.pty.hangUp();
    EXPECT_EQ(serial.carrierLost(), c.lostRightAfterHangUp);
    // Whatever the interval, a read that finds the device gone tells at once.
    EXPECT_EQ(serial.dataWaiting(), 0);
    EXPECT_EQ(serial.carrierLost(), 1);
    serial.closePort();
  }
}

TEST(TermiosSerial, PendingTerminationStopsWaitingForTheLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In a child of its own: the termination request cannot be taken back.
  auto child = [] {
    Rig rig;
    rig.settings.sendLimitMs = 3600 * 1000;
    TermiosSerial serial(rig.settings);
    if (openStandard(serial) != 0) std::_Exit(2);
    writeAll(rig.pty.master, std::string(1, xoff) + "report");
    if (!waitReceived(serial, 7) || serial.dataWaiting() != 1) std::_Exit(3);
    signals::requestTermination(SIGTERM);
    writeAll(rig.pty.master, "more");
    if (!waitReceived(serial, 4)) std::_Exit(6);
    // What the ring holds is still handed out; then a line that never pauses
    // no longer keeps the loop from its idle wait.
    std::string got;
    while (serial.dataWaiting() && got.size() < 100) got += static_cast<char>(serial.readChar());
    if (got != "report") std::_Exit(4);
    if (heldByKernel(serial) != 4) std::_Exit(7);
    // A text held by XOFF is given up instead of waited for.
    if (serial.sendText("ATH0\r") != 0) std::_Exit(5);
    serial.closePort();
    std::_Exit(0);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

TEST(TermiosSerial, EnvironmentNamesThePorts) {
  const char* names[] = {"BUROLINK_COM1", "BUROLINK_COM2", "BUROLINK_COM3", "BUROLINK_COM4"};
  std::string kept[4];
  bool had[4];
  for (int i = 0; i < 4; ++i) {
    const char* value = getenv(names[i]);
    had[i] = value != nullptr;
    if (value) kept[i] = value;
  }
  setenv("BUROLINK_COM1", "/tmp/modem-one", 1);
  setenv("BUROLINK_COM2", "none", 1);
  setenv("BUROLINK_COM3", "", 1);
  unsetenv("BUROLINK_COM4");
  SerialSettings settings = serialSettingsFromEnvironment();
  EXPECT_EQ(settings.devices[0], "/tmp/modem-one");
  EXPECT_EQ(settings.devices[1], "none");
  // Empty or unset means the built-in default device of the port; nothing is opened here.
  const SerialSettings defaults;
  EXPECT_EQ(settings.devices[2], defaults.devices[2]);
  EXPECT_EQ(settings.devices[3], defaults.devices[3]);
  EXPECT_NE(settings.devices[2], settings.devices[3]);
  EXPECT_EQ(settings.consoleList, "/sys/class/tty/console/active");
  for (int i = 0; i < 4; ++i) {
    if (had[i]) setenv(names[i], kept[i].c_str(), 1);
    else unsetenv(names[i]);
  }
}

}  // namespace

}  // namespace burolink
