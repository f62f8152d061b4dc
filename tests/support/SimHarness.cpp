/*
 * Ties the simulated serial line to the test platform's virtual clock, fills a demo configuration,
 * and runs the simulator binary as a child process. In the harness each idle wait moves the clock
 * and then, through a tick hook, the line, so nothing arrives unless something waits. The child is
 * reached through a pipe on its standard output: start() forks it, and complete lines are taken
 * from a buffer that lasts between calls. Its time-outs run on the real steady clock, not the
 * virtual one. A positive pid_ means a child not yet reaped, and stop() and waitForExit() rely on
 * that.
 */
#include "support/SimHarness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace burolink {

SimHarness::SimHarness() {
  // A send the far end holds lets virtual time pass as an idle wait does.
  serial.useTime([this] { return test.clock.totalElapsed(); }, [this](double seconds) { test.idle.waitAtMost(seconds); });
  test.idle.onTick.push_back([this](double now) { serial.advance(now); });
  // The hook runs only on a wait, so the line is given time 0 here, before the first one.
  serial.advance(0);
}

// Ends after the first wait that reaches the end time, so it can overshoot by part of a wait; zero
// or less returns at once.
void SimHarness::run(double seconds) {
  double end = now() + seconds;
  while (now() < end) test.idle.wait();
}

// Repeated drops count from the first: level 0 at 3.0 and 3.5, then 1 at 4.0, gives one span of
// 1.0. A drop not yet raised again is left out.
std::vector<double> SimHarness::dtrLowSpans() const {
  std::vector<double> spans;
  double droppedAt = -1;
  for (const DtrChange& change : serial.dtrHistory()) {
    if (change.level == 0 && droppedAt < 0) droppedAt = change.time;
    if (change.level == 1 && droppedAt >= 0) {
      spans.push_back(change.time - droppedAt);
      droppedAt = -1;
    }
  }
  return spans;
}

// Text longer than the field is cut, and no terminating zero is written: "AB" in a width of 4
// becomes A, B and two blanks.
void setConfigText(char* field, int width, const std::string& text) {
  std::memset(field, ' ', static_cast<std::size_t>(width));
  std::memcpy(field, text.data(), std::min(text.size(), static_cast<std::size_t>(width)));
}

namespace {

void fillBlock(BureauBlock& block, const char* number, const char* code, long speed,
               const char* init) {
  setConfigText(block.phoneNumber, sizeof block.phoneNumber, number);
  setConfigText(block.password, sizeof block.password, code);
  block.modemSpeed = static_cast<std::int32_t>(speed);
  setConfigText(block.modemInitString, sizeof block.modemInitString, init);
}

}  // namespace

void fillDemoConfig(ConfigRecord& config, int comPort) {
  fillBlock(config.equifax, simdefaults::equifaxNumber, simdefaults::equifaxCode, 2400,
            "ATV1X4M1F5%C0\\N0");
  fillBlock(config.transUnion, simdefaults::transUnionNumber, simdefaults::transUnionCode, 2400,
            "ATV1X4M1F5%C0\\N0");
  fillBlock(config.trw, simdefaults::trwNumber, simdefaults::trwCode, 1200, "ATV1X4M1F4%C0\\N0");
  config.comPort = static_cast<std::int16_t>(comPort);
  config.irq = 0;
  setConfigText(config.dialString, sizeof config.dialString, "ATDT");
  setConfigText(config.modemResetString, sizeof config.modemResetString, "ATZ");
  setConfigText(config.preamble, sizeof config.preamble, simdefaults::trwPreamble);
  setConfigText(config.hostName, sizeof config.hostName, simdefaults::trwHostName);
  setConfigText(config.uicCode, sizeof config.uicCode, simdefaults::trwUicCode);
}

namespace {

double steadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

BurosimProcess::~BurosimProcess() {
  // The child is ended before the pipe closes, so it still has a reader for anything it prints
  // while shutting down.
  if (pid_ > 0) stop();
  if (output_ >= 0) close(output_);
}

bool BurosimProcess::start(const std::string& binary, const std::vector<std::string>& args,
                           double timeoutSeconds) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return false;
  }
  std::vector<std::string> words{binary};
  words.insert(words.end(), args.begin(), args.end());
  // These pointers lead into words, which must not change from here until the exec.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child < 0) {
    error_ = "fork failed";
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (child == 0) {
    dup2(fds[1], 1);
    execv(binary.c_str(), argv.data());
    // Not exit(): that would run the parent's exit handlers and flush its copied stdio buffers a
    // second time.
    _exit(127);
  }
  // If the parent kept its own write end, read() would not see end of file when the child exits.
  close(fds[1]);
  pid_ = child;
  output_ = fds[0];
  // On failure here the child may still be running; pid_ stays set so that stop() or the
  // destructor can end it.
  return nextDevice(timeoutSeconds);
}

bool BurosimProcess::readLine(std::string& line, double timeoutSeconds) {
  double end = steadySeconds() + timeoutSeconds;
  for (;;) {
    std::size_t newline = buffered_.find('\n');
    if (newline != std::string::npos) {
      line = buffered_.substr(0, newline);
      buffered_.erase(0, newline + 1);
      return true;
    }
    double left = end - steadySeconds();
    if (left <= 0) return false;
    pollfd p{output_, POLLIN, 0};
    // The added millisecond keeps a remainder such as 0.0004 s from becoming a zero time-out and a
    // busy loop. A time-out or an interrupted poll goes back to the deadline check above.
    if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
    char chunk[256];
    ssize_t n = read(output_, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffered_.append(chunk, static_cast<std::size_t>(n));
  }
}

bool BurosimProcess::nextDevice(double timeoutSeconds) {
  std::string line;
  if (!readLine(line, timeoutSeconds)) {
    error_ = "burosim printed no device";
    return false;
  }
  device_ = line;
  return true;
}

int BurosimProcess::waitForExit(double timeoutSeconds) {
  if (pid_ <= 0) return -1;
  double end = steadySeconds() + timeoutSeconds;
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // On a time-out pid_ is kept, which is how stop() knows it has to kill.
    if (steadySeconds() > end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int BurosimProcess::stop(double timeoutSeconds) {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int status = waitForExit(timeoutSeconds);
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  return status;
}

}  // namespace burolink
