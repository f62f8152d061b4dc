// The real keyboard and idle wait on a pseudo-terminal, and the emergency
// shutdown a termination signal leads to.
#include "terminal/LinuxIdle.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <string>
#include <thread>

#include "system/Files.h"
#include "system/LinuxClock.h"
#include "terminal/LinuxKeyboard.h"
#include "printer/LinuxPrinter.h"
#include "terminal/LinuxTerminal.h"
#include "system/ShutdownHooks.h"
#include "system/Signals.h"
#include "system/TerminationRequest.h"
#include "serial/TermiosSerial.h"
#include "support/TestPlatform.h"

namespace burolink {

namespace {

constexpr long long anHour = 3600LL * 1000;

// A pseudo-terminal whose output is read away all the time; the test types
// into it.
class TypingPty {
 public:
  TypingPty() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    reader_ = std::thread([this] {
      while (!stop_) {
        pollfd ready{master_, POLLIN, 0};
        if (poll(&ready, 1, 20) <= 0) continue;
        char buffer[4096];
        if (read(master_, buffer, sizeof buffer) <= 0) continue;
      }
    });
  }
  ~TypingPty() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    close(slave_);
    close(master_);
  }
  bool ok() const { return slave_ >= 0; }
  int slave() const { return slave_; }
  // Types the bytes and waits until the terminal side holds them.
  bool type(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return false;
    for (int waits = 0; waits < 250; ++waits) {
      int queued = 0;
      if (ioctl(slave_, FIONREAD, &queued) == 0 && queued >= static_cast<int>(bytes.size())) return true;
      usleep(2000);
    }
    return false;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_{false};
};

// No port, but a line the wait can be told to watch.
class WatchedLine : public AbsentSerial {
 public:
  int waitHandle() const override { return handle; }
  int handle = -1;
};

class LinuxIdleOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C.UTF-8");
    ASSERT_TRUE(pty.ok());
    if (!terminal.start(pty.slave(), pty.slave(), "xterm-256color")) GTEST_SKIP() << terminal.error();
    keyboard.configure();
    keyboard.setRecheckMs(anHour);  // only the idle wait may send it to look
    idle.attach(platform.serial, &platform.screen);
  }
  void TearDown() override {
    terminal.restore();
    std::setlocale(LC_ALL, saved_.c_str());
  }

  std::string saved_;
  TypingPty pty;
  LinuxTerminal terminal;
  LinuxKeyboard keyboard{terminal};
  LinuxClock clock;
  LinuxIdle idle{terminal, keyboard, clock};
  WatchedLine serial;
  CapturingPrinter printer;
  Platform platform{Screen{}, terminal, keyboard, clock, idle, serial, printer, "."};
};

TEST_F(LinuxIdleOnPty, KeyboardReadsOnlyWhenTheWaitSawInput) {
  Key key;
  EXPECT_FALSE(keyboard.keyWaiting());  // the first look
  long checks = keyboard.inputChecks();
  idle.waitAtMost(0.02);  // nothing typed: the wait times out
  ASSERT_TRUE(pty.type("a"));
  for (int pass = 0; pass < 100; ++pass) EXPECT_FALSE(keyboard.readKey(key));
  EXPECT_EQ(keyboard.inputChecks(), checks);  // no read on any of those passes

  idle.wait();  // sees the key at once
  ASSERT_TRUE(keyboard.readKey(key));
  EXPECT_EQ(key.code, 'a');
  EXPECT_EQ(keyboard.inputChecks(), checks + 1);
  EXPECT_FALSE(keyboard.keyWaiting());
}

TEST_F(LinuxIdleOnPty, KeyboardStillLooksWhileNoWaitHappens) {
  // A capture that never waits still hears ESC, as the interval allows.
  keyboard.setRecheckMs(0);
  EXPECT_FALSE(keyboard.keyWaiting());
  ASSERT_TRUE(pty.type("q"));
  Key key;
  ASSERT_TRUE(keyboard.readKey(key));
  EXPECT_EQ(key.code, 'q');
}

TEST_F(LinuxIdleOnPty, AWaitWithADeadlineLastsUntilTheTickClockShowsIt) {
  // Nothing else can end it here: no key, no line, no signal.
  for (double ahead : {0.0, 0.06, 0.2}) {
    double due = clock.secondsSinceMidnight() + ahead;
    idle.waitUntil(due);
    EXPECT_GE(clock.secondsSinceMidnight(), due) << ahead;
  }
}

TEST_F(LinuxIdleOnPty, AKeyEndsAWaitWithNothingDueAndIsTakenInAtOnce) {
  ASSERT_TRUE(pty.type("x"));
  idle.wait();  // would sleep for ever without the key
  // Already read from the terminal: the waits of a pause do not keep waking for it.
  pollfd input{pty.slave(), POLLIN, 0};
  EXPECT_EQ(poll(&input, 1, 0), 0);
  Key key;
  ASSERT_TRUE(keyboard.readKey(key));
  EXPECT_EQ(key.code, 'x');
}

TEST_F(LinuxIdleOnPty, BytesLeftInTheLineDoNotHoldAWaitWithNothingDue) {
  // A byte that came between the loop's last look and the wait is not
  // watched (a pause leaves such bytes), but the wait must still end.
  TypingPty line;
  ASSERT_TRUE(line.ok());
  termios raw{};
  ASSERT_EQ(tcgetattr(line.slave(), &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(line.slave(), TCSANOW, &raw), 0);
  ASSERT_TRUE(line.type("R"));
  serial.handle = line.slave();
  idle.wait();  // would sleep for ever
  int queued = 0;
  ASSERT_EQ(ioctl(line.slave(), FIONREAD, &queued), 0);
  EXPECT_EQ(queued, 1);  // left for the loop to read
  serial.handle = -1;
}

TEST_F(LinuxIdleOnPty, LoneEscapeSettlesWithoutMoreInput) {
  ASSERT_TRUE(pty.type("\x1b"));
  idle.wait();
  EXPECT_FALSE(keyboard.keyWaiting());  // held back: a sequence may follow
  bool settled = false;
  for (int waits = 0; waits < 50 && !settled; ++waits) {
    idle.wait();  // wakes for the ESC's deadline
    settled = keyboard.keyWaiting();
  }
  ASSERT_TRUE(settled);
  Key key;
  ASSERT_TRUE(keyboard.readKey(key));
  EXPECT_EQ(key.code, keycode::escape);
}

int hookCalls[4];
void countCall(void* context) { ++hookCalls[*static_cast<int*>(context)]; }
int order[4];
int orderAt = 0;
void noteOrder(void* context) { order[orderAt++] = *static_cast<int*>(context); }

// A printer that stops reading froze the program for the whole stall limit,
// deaf to ESC and to signals. The wait for it watches both; ESC stays for
// the screen that reads it, and the printer counts as not responding.
TEST_F(LinuxIdleOnPty, APrinterThatTakesNothingGivesWayToEscAndToATerminationSignal) {
  GTEST_FLAG_SET(death_test_style, "fast");
  TempDir dir;
  const std::string fifo = dir.file("lp.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // never reads
  ASSERT_GE(reader, 0);
  const std::string job(1 << 20, 'x');  // far more than a pipe holds

  {
    SCOPED_TRACE("ESC");
    LinuxPrinter stalled(fifo, static_cast<int>(anHour));
    stalled.watchKeys(&keyboard);
    ASSERT_EQ(stalled.openJob(), 0);
    ASSERT_TRUE(pty.type("a\x1b"));
    EXPECT_EQ(stalled.write(job.data(), job.size()), printererror::timeout);
    stalled.closeJob();
    Key key;
    ASSERT_TRUE(keyboard.readKey(key));
    EXPECT_EQ(key.code, 'a');
    ASSERT_TRUE(keyboard.readKey(key));
    EXPECT_EQ(key.code, keycode::escape);
  }
  {
    SCOPED_TRACE("a signal");
    auto child = [&] {
      if (!signals::install()) std::_Exit(2);
      LinuxPrinter stalled(fifo, static_cast<int>(anHour));
      stalled.watchKeys(&keyboard);
      if (stalled.openJob() != 0) std::_Exit(3);
      alarm(1);  // SIGALRM asks the program to end while the write waits
      int result = stalled.write(job.data(), job.size());
      std::_Exit(result == printererror::timeout && signals::pendingTermination() == SIGALRM ? 0 : 4);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  }
  close(reader);
}

TEST(ShutdownHooks, RunNewestFirstOnceEach) {
  int ids[4] = {0, 1, 2, 3};
  orderAt = 0;
  ASSERT_TRUE(shutdownhooks::add(noteOrder, &ids[0]));
  ASSERT_TRUE(shutdownhooks::add(countCall, &ids[1]));
  ASSERT_TRUE(shutdownhooks::add(noteOrder, &ids[2]));
  ASSERT_TRUE(shutdownhooks::add(noteOrder, &ids[1]));  // replaces the counter
  ASSERT_TRUE(shutdownhooks::add(noteOrder, &ids[3]));
  shutdownhooks::remove(&ids[2]);
  shutdownhooks::runAll();
  EXPECT_EQ(orderAt, 3);
  EXPECT_EQ(order[0], 3);
  EXPECT_EQ(order[1], 1);
  EXPECT_EQ(order[2], 0);
  EXPECT_EQ(hookCalls[1], 0);
  shutdownhooks::runAll();  // forgotten once run
  EXPECT_EQ(orderAt, 3);

  int many[shutdownhooks::capacity + 1];
  for (int i = 0; i < shutdownhooks::capacity; ++i) EXPECT_TRUE(shutdownhooks::add(countCall, &many[i]));
  EXPECT_FALSE(shutdownhooks::add(countCall, &many[shutdownhooks::capacity]));
  for (int i = 0; i < shutdownhooks::capacity; ++i) shutdownhooks::remove(&many[i]);
  shutdownhooks::runAll();
  EXPECT_EQ(hookCalls[0] + hookCalls[1] + hookCalls[2] + hookCalls[3], 0);
}

// A pseudo-terminal as port 1 of a termios driver whose lock files go to
// the test's folder.
struct PtyPort {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  std::string device;
  SerialSettings settings;
  std::string lockFile;
  explicit PtyPort(TempDir& dir) {
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    device = ptsname(master);
    settings.devices = {device, "none", "none", "none"};
    settings.consoleList = dir.file("console");
    settings.lockDirs = {dir.path()};
    lockFile = lockNameOf(device);
  }
  ~PtyPort() {
    if (master >= 0) close(master);
  }
  PtyPort(const PtyPort&) = delete;
  PtyPort& operator=(const PtyPort&) = delete;
  bool ready() const { return !device.empty(); }
};

// The platform the entry builds, on that port: the terminal not started
// (nothing to restore), a printer that keeps what it gets.
struct LinePlatform {
  LinuxTerminal terminal;
  LinuxKeyboard keyboard{terminal};
  LinuxClock clock;
  LinuxIdle idle{terminal, keyboard, clock};
  TermiosSerial serial;
  CapturingPrinter printer;
  Platform platform;
  LinePlatform(const SerialSettings& settings, const std::string& directory)
      : serial(settings),
        platform{Screen{}, terminal, keyboard, clock, idle, serial, printer, directory} {
    idle.attach(platform.serial, &platform.screen);
  }
};

std::string keptPath;
void keepReport(void*) {
  std::FILE* file = std::fopen(keptPath.c_str(), "w");
  if (!file) return;
  std::fputs("what arrived", file);
  std::fclose(file);
}

TEST(EmergencyShutdown, HangsUpKeepsTheReportAndExitsWithTheSignal) {
  GTEST_FLAG_SET(death_test_style, "fast");
  TempDir dir;
  PtyPort port(dir);
  ASSERT_TRUE(port.ready());
  const SerialSettings& settings = port.settings;
  const std::string& lockFile = port.lockFile;
  keptPath = dir.file("Credit.rpt");

  // Built as the entry builds the program: the wait's request unwinds to
  // the catch, which gives the exit status.
  auto child = [&] {
    LinePlatform real(settings, dir.path());
    LinuxIdle& idle = real.idle;
    TermiosSerial& serial = real.serial;
    if (serial.openPort(1, standardLineFormat(2400)) != 0) std::_Exit(2);
    if (!dir.has(lockFile)) std::_Exit(3);
    shutdownhooks::add(keepReport, nullptr);
    signals::requestTermination(SIGTERM);
    try {
      idle.wait();
    } catch (const TerminationRequest& request) {
      // Hung up and closed before the stack unwinds, not by the destructors.
      if (serial.isOpen() || dir.has(lockFile)) std::_Exit(5);
      std::_Exit(request.exitStatus());
    }
    std::_Exit(4);  // never here: the wait ends the program
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(128 + SIGTERM), "");
  EXPECT_EQ(dir.read("Credit.rpt"), "what arrived");
  EXPECT_FALSE(dir.has(lockFile));  // the port was closed, its lock given back
}

// Signals that end a process by default, sent for real: each one must reach
// the emergency shutdown (line hung up, lock file gone, 128 + the number)
// rather than kill the program with the terminal raw and the lock left.
TEST(EmergencyShutdown, EverySignalThatWouldEndTheProgramTakesIt) {
  GTEST_FLAG_SET(death_test_style, "fast");
  struct Row {
    int number;
    const char* name;
  };
  const Row rows[] = {{SIGUSR1, "SIGUSR1"},     {SIGUSR2, "SIGUSR2"}, {SIGALRM, "SIGALRM"},
                      {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"}, {SIGXCPU, "SIGXCPU"},
                      {SIGPWR, "SIGPWR"},       {SIGIO, "SIGIO"},     {SIGRTMIN, "SIGRTMIN"},
                      {SIGRTMAX, "SIGRTMAX"},   {SIGHUP, "SIGHUP"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    PtyPort port(dir);
    ASSERT_TRUE(port.ready());
    const SerialSettings& settings = port.settings;
    const std::string& lockFile = port.lockFile;

    auto child = [&] {
      if (!signals::install()) std::_Exit(2);
      LinePlatform real(settings, dir.path());
      LinuxIdle& idle = real.idle;
      TermiosSerial& serial = real.serial;
      if (serial.openPort(1, standardLineFormat(2400)) != 0) std::_Exit(3);
      if (!dir.has(lockFile)) std::_Exit(4);
      kill(getpid(), row.number);
      // The entry's catch gives the exit status.
      try {
        for (int i = 0; i < 50; ++i) idle.waitAtMost(0.1);
      } catch (const TerminationRequest& request) {
        std::_Exit(request.exitStatus());
      }
      std::_Exit(5);  // the signal went unnoticed
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(128 + row.number), "");
    EXPECT_FALSE(dir.has(lockFile));
  }
}

// Under a file-size limit the write must fail with EFBIG, which the capture
// tells as a file error, instead of SIGXFSZ ending the program.
TEST(EmergencyShutdown, AFileSizeLimitFailsTheWriteAndTheProgramGoesOn) {
  GTEST_FLAG_SET(death_test_style, "fast");
  TempDir dir;
  auto child = [&] {
    if (!signals::install()) std::_Exit(2);
    rlimit small{64, 64};
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) std::_Exit(3);
    files::OutputFile file;
    if (file.create(dir.path(), "Credit.rpt") != 0) std::_Exit(4);
    std::string block(200, 'x');
    int result = file.write(block);
    if (result == 0) result = file.close();
    std::_Exit(result == EFBIG ? 0 : 5);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(dir.read("Credit.rpt").size(), 64u);
}

}  // namespace

}  // namespace burolink
