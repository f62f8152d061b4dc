#pragma once
// The test platform: a virtual clock, a scripted keyboard, a terminal that
// counts beeps, a capturing printer and a temporary directory per test.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "ui/App.h"

namespace burolink {

// Thrown by the idle wait when a test lets the program wait longer than its
// virtual time limit: the script ran out before the program was done.
struct VirtualTimeLimit : std::runtime_error {
  VirtualTimeLimit() : std::runtime_error("virtual time limit reached") {}
};

class VirtualClock : public Clock {
 public:
  static constexpr double tick = 1.0 / 18.2065;

  double secondsSinceMidnight() override;
  double preciseSecondsSinceMidnight() override { return seconds_; }
  std::string dateText() override;
  std::string timeText() override;
  // The virtual clock keeps UTC.
  std::string isoTimestamp() override;

  // Sets the wall clock; seconds are taken as they are (no tick rounding).
  void set(int year, int month, int day, int hour, int minute, double second = 0);
  void advance(double seconds);
  double totalElapsed() const { return total_; }

 private:
  int year_ = 1996, month_ = 5, day_ = 3;
  double seconds_ = 10 * 3600.0;
  double total_ = 0;
};

class ScriptedKeyboard : public Keyboard {
 public:
  ScriptedKeyboard(const Screen& screen, VirtualClock& clock) : screen_(screen), clock_(clock) {}

  bool readKey(Key& key) override;
  bool keyWaiting() override;

  // Each key is delivered when its condition holds (and those before it are gone).
  ScriptedKeyboard& press(Key key);
  // A key ahead of all the others, there at once.
  ScriptedKeyboard& pressNow(Key key);
  ScriptedKeyboard& type(const std::string& text);  // ordinary keys, one per byte
  ScriptedKeyboard& code(int code) { return press(Key{code, 0}); }
  ScriptedKeyboard& scan(int scan) { return press(Key{0, scan}); }
  ScriptedKeyboard& enter() { return code(13); }
  ScriptedKeyboard& escape() { return code(27); }
  ScriptedKeyboard& tab() { return code(9); }
  ScriptedKeyboard& fn(int n) { return scan(58 + n); }  // F1..F10
  // The following keys wait until the screen shows the text somewhere.
  ScriptedKeyboard& whenScreenShows(const std::string& text);
  // The following keys wait until the virtual clock has advanced this far
  // from the test's start.
  ScriptedKeyboard& atTime(double secondsFromStart);
  // The following keys wait this long after the previous key was taken.
  ScriptedKeyboard& after(double seconds);

  bool empty() const { return steps_.empty(); }
  std::size_t remaining() const { return steps_.size(); }

 private:
  struct Step {
    Key key;
    std::string whenText;
    double atTotal = -1;
    double delay = -1;
  };
  bool ready(const Step& step) const;

  const Screen& screen_;
  VirtualClock& clock_;
  std::deque<Step> steps_;
  std::string pendingText_;
  double pendingAt_ = -1;
  double pendingDelay_ = -1;
  double lastTaken_ = 0;
};

class TestTerminal : public Terminal {
 public:
  void present(const Screen&) override { ++presents; }
  void beep() override { ++beeps; }
  bool hasColours() const override { return colours; }
  bool colours = true;
  int presents = 0;
  int beeps = 0;
};

class TestIdle : public Idle {
 public:
  explicit TestIdle(VirtualClock& clock) : clock_(clock) {}
  // Virtual time moves one tick a wait, due or not: the scripted keys and
  // the simulator run on the ticks. The dues are kept for tests to look at.
  void waitUntil(double due) override;
  void waitAtMost(double seconds) override;
  std::vector<double> dues;  // of every waitUntil, in order
  // Called after the clock moves on every wait: the simulator runs here.
  std::vector<std::function<void(double)>> onTick;
  double limitSeconds = 4 * 3600.0;
  long waits = 0;

 private:
  VirtualClock& clock_;
};

class CapturingSystemLog : public SystemLog {
 public:
  void record(const std::string& text) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

class CapturingPrinter : public Printer {
 public:
  int check() override;
  int openJob() override;
  int write(const char* data, std::size_t length) override;
  int closeJob() override;
  bool jobOpen() const override { return open_; }
  PrinterFailure lastFailure() const override { return told; }

  std::string output;             // every byte that reached the printer
  PrinterFailure told;            // what lastFailure tells
  std::vector<std::string> jobs;  // each closed job
  int checkFailure = 0;           // error number check() answers, while failChecks > 0
  int failChecks = 0;             // how many checks fail before it answers
  int writeFailure = 0;           // error number writes answer once failWritesAfter bytes went out
  long failWritesAfter = -1;
  int checks = 0;
  // Called as a job begins: lets a test look at the program at that moment.
  std::function<void()> onOpenJob;

 private:
  bool open_ = false;
  std::string current_;
};

// A machine with no serial ports at all.
class AbsentSerial : public SerialDriver {
 public:
  int openPort(int, const LineFormat&) override { return error_ = serialerror::portAbsent; }
  void closePort() override {}
  void flushInput() override {}
  int dataWaiting() override { return 0; }
  int readChar() override { return 0; }
  int sendText(const std::string&) override { return 0; }
  void setCarrierWatch(CarrierWatch) override {}
  int carrierLost() override { return 1; }
  void setDtr(bool) override {}
  bool isOpen() const override { return false; }
  int lastError() const override { return error_; }

 private:
  int error_ = 0;
};

// A fresh temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  std::string read(const std::string& name) const;
  void write(const std::string& name, const std::string& bytes) const;
  bool has(const std::string& name) const;

 private:
  std::string path_;
};

// One fresh program on the test platform. Give it a serial driver (the
// simulated one) or it has none.
class TestPlatform {
 public:
  explicit TestPlatform(SerialDriver* serial = nullptr);

  VirtualClock clock;
  TestTerminal terminal;
  TestIdle idle{clock};
  CapturingPrinter printer;
  CapturingSystemLog systemLog;
  AbsentSerial absentSerial;
  TempDir dir;
  Platform platform;
  ScriptedKeyboard keys;
  App app;

  // What a call made now from the screen would use: one context, made at
  // the first ask, whose options are the program's as they stand at each
  // ask; a step run on it, or outputs opened on it, see the same one.
  CallContext& call();

  Screen& screen() { return platform.screen; }
  std::string text(int row, int column, int length) { return screen().text(row, column, length); }
  std::string row(int r) { return screen().rowText(r); }
  int foreground(int row, int column) { return screen().cell(row, column).attr & 15; }
  int background(int row, int column) { return screen().cell(row, column).attr >> 4; }
  // True when the text stands anywhere on the screen.
  bool shows(const std::string& text);
  // The whole screen as 25 lines of text, for failure messages.
  std::string dump();

 private:
  std::optional<CallContext> call_;
};

}  // namespace burolink
