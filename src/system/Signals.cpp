#include "system/Signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "system/Files.h"

namespace burolink {

namespace signals {
namespace {

int pipeFds[2] = {-1, -1};
volatile sig_atomic_t termination = 0;
volatile sig_atomic_t terminations = 0;
volatile sig_atomic_t resize = 0;

volatile sig_atomic_t crashRestoreSet = 0;
int crashFd = -1;
termios crashTermios;
char crashBytes[256];
std::size_t crashLength = 0;

void wake() {
  if (pipeFds[1] < 0) return;
  int saved = errno;
  char byte = 1;
  ssize_t ignored = write(pipeFds[1], &byte, 1);  // a full pipe already wakes the idle
  (void)ignored;
  errno = saved;
}

void onTermination(int signalNumber) {
  if (termination == 0) termination = signalNumber;
  if (terminations < 2) terminations = terminations + 1;
  wake();
}

void onResize(int) {
  resize = 1;
  wake();
}

void onCrash(int signalNumber) {
  // What a capture has on disk is published before the process dies.
  files::publishCaptureOnCrash();
  if (crashRestoreSet) {
    tcsetattr(crashFd, TCSANOW, &crashTermios);
    ssize_t ignored = write(crashFd, crashBytes, crashLength);
    (void)ignored;
  }
  // SA_RESETHAND put the default action back: die of the same signal.
  raise(signalNumber);
}

bool makeSelfPipe() {
  if (pipeFds[0] >= 0) return true;
  if (pipe(pipeFds) != 0) return false;
  for (int fd : pipeFds) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  return true;
}

void handle(int signalNumber, void (*handler)(int), int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signalNumber, &action, nullptr);
}

}  // namespace

bool install() {
  if (!makeSelfPipe()) return false;
  // Every signal whose default would end the process quietly takes the
  // emergency shutdown, so none leaves the terminal raw or the line locked.
  for (int s : {SIGTERM, SIGHUP, SIGINT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                SIGIO,
#ifdef SIGPWR
                SIGPWR,
#endif
#ifdef SIGSTKFLT
                SIGSTKFLT,
#endif
       }) {
    handle(s, onTermination, SA_RESTART);
  }
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) handle(s, onTermination, SA_RESTART);
  handle(SIGWINCH, onResize, SA_RESTART);
  handle(SIGPIPE, SIG_IGN, 0);
  // A file-size limit then fails the write with EFBIG, which is told.
  handle(SIGXFSZ, SIG_IGN, 0);
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGSYS}) {
    handle(s, onCrash, SA_RESETHAND | SA_NODEFER);
  }
  return true;
}

int wakeFd() { return pipeFds[0]; }

void drainWake() {
  if (pipeFds[0] < 0) return;
  char buffer[64];
  while (read(pipeFds[0], buffer, sizeof buffer) > 0) {
  }
}

int pendingTermination() { return termination; }

int terminationsReceived() { return terminations; }

void requestTermination(int signalNumber) {
  if (termination == 0) termination = signalNumber;
  wake();
}

bool takeResize() {
  if (!resize) return false;
  resize = 0;
  return true;
}

bool resizePending() { return resize != 0; }

void setCrashRestore(int fd, const termios& original, const char* bytes, std::size_t length) {
  crashRestoreSet = 0;
  crashFd = fd;
  crashTermios = original;
  crashLength = length < sizeof crashBytes ? length : sizeof crashBytes;
  std::memcpy(crashBytes, bytes, crashLength);
  crashRestoreSet = 1;
}

void clearCrashRestore() { crashRestoreSet = 0; }

}  // namespace signals

}  // namespace burolink
