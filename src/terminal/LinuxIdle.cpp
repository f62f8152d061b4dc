#include "terminal/LinuxIdle.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <exception>

#include "system/LinuxClock.h"
#include "terminal/LinuxKeyboard.h"
#include "terminal/LinuxTerminal.h"
#include "system/ShutdownHooks.h"
#include "system/Signals.h"
#include "system/TerminationRequest.h"

namespace burolink {

LinuxIdle::LinuxIdle(LinuxTerminal& terminal, LinuxKeyboard& keyboard, LinuxClock& clock)
    : terminal_(&terminal), keyboard_(&keyboard), clock_(clock) {}

LinuxIdle::LinuxIdle(LinuxClock& clock) : terminal_(nullptr), keyboard_(nullptr), clock_(clock) {}

void LinuxIdle::attach(SerialDriver& serial, const Screen* screen) {
  serial_ = &serial;
  screen_ = screen;
}

namespace {

constexpr double secondsPerDay = 86400.0;
// A line poll() cannot watch (hung up, or holding bytes a pause leaves
// unread) is looked at again this often, so a loop that does read it and
// raced a byte arriving is held up no longer than this.
constexpr int lineRecheckMs = 50;

int boundedBy(int timeout, int bound) { return timeout >= 0 && timeout < bound ? timeout : bound; }

// Milliseconds until the tick clock the loops read shows at least `due`; a
// due already shown means the loop looks for more than it (a limit tested
// with >), so the next tick.
long long msUntilClockShows(LinuxClock& clock, double due) {
  double tick = std::ceil(due * pcTicksPerSecond - 1e-7) / pcTicksPerSecond;
  double left = tick - clock.preciseSecondsSinceMidnight();
  if (left < -secondsPerDay / 2) left += secondsPerDay;
  if (left > secondsPerDay / 2) left -= secondsPerDay;
  if (left <= 0) left = clock.secondsToNextTick();
  return static_cast<long long>(std::ceil(left * 1000.0)) + 1;
}

}  // namespace

// -1: nothing is due, the wait ends on input or a signal alone.
int LinuxIdle::timeoutMs(double due) {
  long long timeout = due == nothingDue ? -1 : msUntilClockShows(clock_, due);
  auto sooner = [&timeout](long long ms) {
    if (ms >= 0 && (timeout < 0 || ms < timeout)) timeout = ms;
  };
  if (keyboard_) sooner(keyboard_->msUntilDeadline());
  if (serial_) sooner(serial_->recheckWithinMs());
  if (timeout > INT_MAX) timeout = INT_MAX;
  return static_cast<int>(timeout);
}

void LinuxIdle::waitUntil(double due) { waitFor(timeoutMs(due)); }

void LinuxIdle::waitAtMost(double seconds) {
  int timeout = timeoutMs(nothingDue);
  int limit = static_cast<int>(std::ceil(seconds * 1000.0));
  if (limit < 1) limit = 1;
  waitFor(timeout >= 0 && timeout < limit ? timeout : limit);
}

namespace {

// Bytes the kernel holds for the serial line: a loop that waits with bytes
// queued is not reading them (a pause), so the line cannot wake it.
bool serialHasQueuedBytes(int serialFd) {
  int queued = 0;
  return ioctl(serialFd, FIONREAD, &queued) == 0 && queued > 0;
}

}  // namespace

void LinuxIdle::shutDownIfAsked() {
  int signalNumber = signals::pendingTermination();
  if (signalNumber == 0) return;
  if (firstTerminationToTheCall_ && signals::terminationsReceived() < 2) return;
  emergencyShutdown(signalNumber);
}

void LinuxIdle::waitFor(int timeout) {
  shutDownIfAsked();
  if (screen_ && terminal_) terminal_->present(*screen_);

  pollfd fds[3];
  int count = 0;
  int keyboardFd = keyboard_ ? keyboard_->waitHandle() : -1;
  int serialFd = serial_ ? serial_->waitHandle() : -1;
  if (serialFd >= 0 && serialHasQueuedBytes(serialFd)) {
    serialFd = -1;
    timeout = boundedBy(timeout, lineRecheckMs);
  }
  if (keyboardFd >= 0) fds[count++] = pollfd{keyboardFd, POLLIN, 0};
  if (serialFd >= 0) fds[count++] = pollfd{serialFd, POLLIN | POLLRDHUP, 0};
  if (signals::wakeFd() >= 0) fds[count++] = pollfd{signals::wakeFd(), POLLIN, 0};

  int ready = poll(fds, static_cast<nfds_t>(count), timeout);
  for (int i = 0; ready > 0 && i < count; ++i) {
    // A line that hung up stays "ready" for ever; sleep out the interval
    // rather than spin on it (the driver notices the hang-up itself). A
    // socket whose server closed shows it as readable: nothing to read.
    bool onlyHangUp = ((fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) && !(fds[i].revents & POLLIN)) ||
                      (fds[i].revents & POLLRDHUP);
    if (fds[i].fd == serialFd && onlyHangUp) {
      int rest = 0;
      for (int j = 0; j < count; ++j) {
        if (fds[j].fd != serialFd) fds[rest++] = fds[j];
      }
      count = rest;
      ready = poll(fds, static_cast<nfds_t>(count), boundedBy(timeout, lineRecheckMs));
      break;
    }
  }
  if (keyboardFd >= 0) {
    // Interrupted or failed: the keyboard looks for itself.
    bool keyboardReady = ready < 0 || (count > 0 && fds[0].fd == keyboardFd && fds[0].revents != 0);
    keyboard_->noteWaitResult(keyboardReady);
    // Typed input is taken into the keyboard's buffer at once, so that a
    // loop that reads no key (a pause) sleeps on rather than wakes for it.
    if (keyboardReady) keyboard_->takeInput();
  }
  signals::drainWake();
  shutDownIfAsked();
  if (signals::resizePending() && screen_ && terminal_) terminal_->present(*screen_);
}

void LinuxIdle::emergencyShutdown(int signalNumber) {
  // A wait reached while the request is already unwinding the stack (from a
  // destructor) just returns: a second throw would end the process at once.
  if (std::uncaught_exceptions() > 0) return;
  if (serial_) {
    // The modem hangs up first; what was kept of a report then reaches its file.
    serial_->setDtr(false);
    shutdownhooks::runAll();
    serial_->closePort();
  } else {
    shutdownhooks::runAll();
  }
  throw TerminationRequest(signalNumber);
}

}  // namespace burolink
