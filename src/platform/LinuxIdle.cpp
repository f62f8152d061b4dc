#include "platform/LinuxIdle.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cmath>
#include <exception>

#include "platform/LinuxClock.h"
#include "platform/LinuxKeyboard.h"
#include "platform/LinuxTerminal.h"
#include "platform/ShutdownHooks.h"
#include "platform/Signals.h"
#include "platform/TerminationRequest.h"

namespace burolink {

LinuxIdle::LinuxIdle(LinuxTerminal& terminal, LinuxKeyboard& keyboard, LinuxClock& clock)
    : terminal_(terminal), keyboard_(keyboard), clock_(clock) {}

void LinuxIdle::attach(Platform& platform) { platform_ = &platform; }

int LinuxIdle::timeoutMs() {
  long long timeout = static_cast<long long>(std::ceil(clock_.secondsToNextTick() * 1000.0));
  if (timeout < 1) timeout = 1;
  if (timeout > 55) timeout = 55;
  long long escape = keyboard_.msUntilDeadline();
  if (escape >= 0 && escape < timeout) timeout = escape;
  return static_cast<int>(timeout);
}

void LinuxIdle::wait() { waitFor(timeoutMs()); }

void LinuxIdle::waitAtMost(double seconds) {
  int timeout = timeoutMs();
  int limit = static_cast<int>(std::ceil(seconds * 1000.0));
  waitFor(limit < 1 ? 1 : limit < timeout ? limit : timeout);
}

namespace {

// Bytes the kernel holds for the serial line: a loop that waits with bytes
// queued is not reading them (a pause), so the line cannot wake it.
bool serialHasQueuedBytes(int serialFd) {
  int queued = 0;
  return ioctl(serialFd, FIONREAD, &queued) == 0 && queued > 0;
}

}  // namespace

void LinuxIdle::waitFor(int timeout) {
  if (int signalNumber = signals::pendingTermination()) emergencyShutdown(signalNumber);
  if (platform_) terminal_.present(platform_->screen);

  pollfd fds[3];
  int count = 0;
  int keyboardFd = keyboard_.waitHandle();
  int serialFd = platform_ ? platform_->serial.waitHandle() : -1;
  if (serialFd >= 0 && serialHasQueuedBytes(serialFd)) serialFd = -1;
  if (keyboardFd >= 0) fds[count++] = pollfd{keyboardFd, POLLIN, 0};
  if (serialFd >= 0) fds[count++] = pollfd{serialFd, POLLIN, 0};
  if (signals::wakeFd() >= 0) fds[count++] = pollfd{signals::wakeFd(), POLLIN, 0};

  int ready = poll(fds, static_cast<nfds_t>(count), timeout);
  for (int i = 0; ready > 0 && i < count; ++i) {
    // A line that hung up stays "ready" for ever; sleep out the interval
    // rather than spin on it (the driver notices the hang-up itself).
    bool onlyHangUp = (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) && !(fds[i].revents & POLLIN);
    if (fds[i].fd == serialFd && onlyHangUp) {
      int rest = 0;
      for (int j = 0; j < count; ++j) {
        if (fds[j].fd != serialFd) fds[rest++] = fds[j];
      }
      count = rest;
      ready = poll(fds, static_cast<nfds_t>(count), timeout);
      break;
    }
  }
  if (keyboardFd >= 0) {
    // Interrupted or failed: the keyboard looks for itself.
    bool keyboardReady = ready < 0 || (count > 0 && fds[0].fd == keyboardFd && fds[0].revents != 0);
    keyboard_.noteWaitResult(keyboardReady);
  }
  signals::drainWake();
  if (int signalNumber = signals::pendingTermination()) emergencyShutdown(signalNumber);
  if (signals::resizePending() && platform_) terminal_.present(platform_->screen);
}

void LinuxIdle::emergencyShutdown(int signalNumber) {
  // A wait reached while the request is already unwinding the stack (from a
  // destructor) just returns: a second throw would end the process at once.
  if (std::uncaught_exceptions() > 0) return;
  if (platform_) {
    // The modem hangs up first; what was kept of a report then reaches its file.
    platform_->serial.setDtr(0);
    shutdownhooks::runAll();
    platform_->serial.closePort();
  } else {
    shutdownhooks::runAll();
  }
  throw TerminationRequest(signalNumber);
}

}  // namespace burolink
