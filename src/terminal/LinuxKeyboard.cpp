#include "terminal/LinuxKeyboard.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "terminal/LinuxTerminal.h"
#include "system/MonotonicClock.h"
#include "system/Settings.h"
#include "system/Signals.h"

namespace burolink {

LinuxKeyboard::LinuxKeyboard(LinuxTerminal& terminal) : terminal_(terminal) {}

void LinuxKeyboard::configure() {
  terminal_.configureDecoder(decoder_);
  decoder_.setEscapeDelay(escapeDelayFromSetting(setting("ESCDELAY")));
}

int LinuxKeyboard::waitHandle() const {
  if (hungUp_ || !terminal_.active() || terminal_.tooSmall()) return -1;
  return terminal_.inputFd();
}

long long LinuxKeyboard::msUntilDeadline() const { return decoder_.msUntilDeadline(monotonicMs()); }

void LinuxKeyboard::noteWaitResult(bool inputReady) {
  // A wait that found nothing also counts as a fresh look.
  inputMayBeReady_ = inputReady;
  if (!inputReady) nextCheckMs_ = monotonicMs() + recheckMs_;
}

bool LinuxKeyboard::inputMayHaveCome(long long nowMs) const { return inputMayBeReady_ || nowMs >= nextCheckMs_; }

void LinuxKeyboard::pump() {
  int fd = waitHandle();
  long long now = monotonicMs();
  if (fd >= 0 && inputMayHaveCome(now)) {
    inputMayBeReady_ = false;
    nextCheckMs_ = now + recheckMs_;
    ++inputChecks_;
    for (;;) {
      pollfd ready{fd, POLLIN, 0};
      if (poll(&ready, 1, 0) <= 0 || !(ready.revents & (POLLIN | POLLHUP | POLLERR))) break;
      char buffer[256];
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n > 0) {
        decoder_.feed(buffer, static_cast<std::size_t>(n), monotonicMs());
        if (n < static_cast<ssize_t>(sizeof buffer)) break;
      } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        break;
      } else {
        // End of input or an I/O error: the terminal went away.
        hungUp_ = true;
        signals::requestTermination(SIGHUP);
        break;
      }
    }
  }
  // A held-back ESC or sequence is settled by time alone.
  if (decoder_.msUntilDeadline(now) >= 0) decoder_.advance(monotonicMs());
}

bool LinuxKeyboard::readKey(Key& key) {
  // Asked afresh: a loop busy with the line may not have shown a screen since
  // the terminal shrank.
  if (!terminal_.screenFits()) return false;
  pump();
  return decoder_.take(key);
}

bool LinuxKeyboard::keyWaiting() {
  if (!terminal_.screenFits()) return false;
  pump();
  return decoder_.keyReady();
}

bool LinuxKeyboard::escapeWaiting() {
  if (!terminal_.screenFits()) return false;
  pump();
  return decoder_.holdsEscape();
}

}  // namespace burolink
