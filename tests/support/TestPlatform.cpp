/*
 * Supplies the deterministic surroundings a program under test runs in: time, keys, printer, files
 * and the platform object joining them. Time moves when a wait advances the clock by at most one
 * tick; the hooks then run, and the time limit is checked last. Scripted keys form a queue in
 * which only the front key is tested, against the elapsed time and the screen, so one unmet
 * condition holds back all keys behind it. Elapsed time is kept apart from the wall clock, which
 * tests may set freely.
 */
#include "support/TestPlatform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bureau/BureauCalls.h"

namespace burolink {

namespace {

std::string twoDigits(int value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return buffer;
}

}  // namespace

// Rounds down to a whole tick, so the value moves in steps: 1.0 s is 18 whole ticks and reads as
// about 0.989.
double VirtualClock::secondsSinceMidnight() { return std::floor(seconds_ / tick) * tick; }

std::string VirtualClock::dateText() {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", month_, day_, year_);
  return buffer;
}

std::string VirtualClock::timeText() {
  int whole = static_cast<int>(seconds_);
  return twoDigits(whole / 3600) + ":" + twoDigits(whole / 60 % 60) + ":" + twoDigits(whole % 60);
}

std::string VirtualClock::isoTimestamp() {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year_, month_, day_);
  return std::string(buffer) + "T" + timeText() + "+00:00";
}

// Leaves total_ alone, so scripted key times and the time limit do not shift when a test changes
// the wall clock.
void VirtualClock::set(int year, int month, int day, int hour, int minute, double second) {
  year_ = year;
  month_ = month;
  day_ = day;
  seconds_ = hour * 3600.0 + minute * 60.0 + second;
}

void VirtualClock::advance(double seconds) {
  total_ += seconds;
  seconds_ += seconds;
  // A loop, because one advance may cross several midnights; the calendar types carry month and
  // year ends, as from 31 December 1996 to 1 January 1997.
  while (seconds_ >= 86400.0) {
    seconds_ -= 86400.0;
    using namespace std::chrono;
    sys_days next = sys_days{year_month_day{year{year_}, month{static_cast<unsigned>(month_)},
                                            day{static_cast<unsigned>(day_)}}} +
                    days{1};
    year_month_day ymd{next};
    year_ = static_cast<int>(ymd.year());
    month_ = static_cast<int>(static_cast<unsigned>(ymd.month()));
    day_ = static_cast<int>(static_cast<unsigned>(ymd.day()));
  }
}

// All conditions set on a step must hold together; a negative time or an empty text means none.
// Rows are searched one at a time, so text running over a row's end is not found.
bool ScriptedKeyboard::ready(const Step& step) const {
  if (step.atTotal >= 0 && clock_.totalElapsed() < step.atTotal) return false;
  if (step.delay >= 0 && clock_.totalElapsed() < lastTaken_ + step.delay) return false;
  if (!step.whenText.empty()) {
    for (int r = 1; r <= Screen::rows; ++r) {
      if (screen_.rowText(r).find(step.whenText) != std::string::npos) return true;
    }
    return false;
  }
  return true;
}

bool ScriptedKeyboard::readKey(Key& key) {
  if (steps_.empty() || !ready(steps_.front())) return false;
  key = steps_.front().key;
  steps_.pop_front();
  // Starting point for the next key's after() delay; until a key is taken it is 0, the test's
  // start.
  lastTaken_ = clock_.totalElapsed();
  return true;
}

bool ScriptedKeyboard::keyWaiting() { return !steps_.empty() && ready(steps_.front()); }

// The pending conditions go to this key alone and are then cleared; later keys wait merely by
// standing behind it. After whenScreenShows(), type("AB") puts the condition on A only.
ScriptedKeyboard& ScriptedKeyboard::press(Key key) {
  Step step{key, pendingText_, pendingAt_, pendingDelay_};
  steps_.push_back(step);
  pendingText_.clear();
  pendingAt_ = -1;
  pendingDelay_ = -1;
  return *this;
}

// Pending conditions are left for the next press(). Taking this key still restarts the delay of a
// key set with after().
ScriptedKeyboard& ScriptedKeyboard::pressNow(Key key) {
  steps_.push_front(Step{key, std::string(), -1, -1});
  return *this;
}

ScriptedKeyboard& ScriptedKeyboard::type(const std::string& text) {
  for (char c : text) press(Key{static_cast<unsigned char>(c), 0});
  return *this;
}

ScriptedKeyboard& ScriptedKeyboard::whenScreenShows(const std::string& text) {
  pendingText_ = text;
  return *this;
}

ScriptedKeyboard& ScriptedKeyboard::atTime(double secondsFromStart) {
  pendingAt_ = secondsFromStart;
  return *this;
}

ScriptedKeyboard& ScriptedKeyboard::after(double seconds) {
  pendingDelay_ = seconds;
  return *this;
}

void TestIdle::waitUntil(double due) {
  dues.push_back(due);
  waitAtMost(VirtualClock::tick);
}

void TestIdle::waitAtMost(double seconds) {
  ++waits;
  // A longer request is cut to one tick, about 0.055 s, so a caller wanting more must wait
  // repeatedly.
  clock_.advance(seconds < VirtualClock::tick ? seconds : VirtualClock::tick);
  for (auto& tick : onTick) tick(clock_.totalElapsed());
  if (clock_.totalElapsed() > limitSeconds) throw VirtualTimeLimit();
}

int CapturingPrinter::check() {
  ++checks;
  if (failChecks > 0) {
    --failChecks;
    return checkFailure;
  }
  // A successful check adds these two bytes to output, so they count towards failWritesAfter too.
  output += " \b";
  return 0;
}

int CapturingPrinter::openJob() {
  // Runs before open_ is set, so a hook asking jobOpen() does not yet see this job.
  if (onOpenJob) onOpenJob();
  open_ = true;
  current_.clear();
  return 0;
}

int CapturingPrinter::write(const char* data, std::size_t length) {
  // A write that would pass the limit is refused whole: with a limit of 10 and 8 bytes out, 3 more
  // fail but 2 succeed. A negative limit turns this off.
  if (failWritesAfter >= 0 && static_cast<long>(output.size() + length) > failWritesAfter) {
    return writeFailure ? writeFailure : printererror::ioError;
  }
  output.append(data, length);
  current_.append(data, length);
  return 0;
}

int CapturingPrinter::closeJob() {
  if (open_) jobs.push_back(current_);
  open_ = false;
  return 0;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "burolink-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs the string's writable buffer.
  char* made = mkdtemp(pattern.data());
  if (!made) throw std::runtime_error("mkdtemp failed");
  path_ = made;
}

TempDir::~TempDir() {
  // With an error code remove_all reports a failed removal there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// A file that cannot be opened reads as an empty string, just like an empty one; has() tells a
// missing file apart.
std::string TempDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool TempDir::has(const std::string& name) const {
  struct stat info {};
  return stat(file(name).c_str(), &info) == 0;
}

// Members are built in declaration order: platform is handed keys before keys is constructed, and
// keys then needs platform's screen. Keep that order in the class, with app after both.
TestPlatform::TestPlatform(SerialDriver* serial)
    : platform{Screen{}, terminal, keys, clock, idle, serial ? *serial : absentSerial, printer,
               dir.path(), &systemLog},
      keys(platform.screen, clock),
      app(platform) {
  app.calls = bureauCalls();
}

bool TestPlatform::shows(const std::string& text) {
  for (int r = 1; r <= Screen::rows; ++r) {
    if (row(r).find(text) != std::string::npos) return true;
  }
  return false;
}

std::string TestPlatform::dump() {
  std::string out;
  for (int r = 1; r <= Screen::rows; ++r) out += row(r) + "\n";
  return out;
}

CallContext& TestPlatform::call() {
  // Built once, so a reference returned earlier stays valid across later asks.
  if (!call_) call_.emplace(callDevicesOf(app.io), app.screenProgress, callOptionsOf(app.vars), app.vars.programEnded);
  // As a call started now would: a test that changed the program's options
  // since the last ask sees them.
  call_->options = callOptionsOf(app.vars);
  return *call_;
}

}  // namespace burolink
