#include "platform/LinuxPrinter.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/KeyWatch.h"
#include "platform/MonotonicClock.h"
#include "platform/Settings.h"
#include "platform/Signals.h"

namespace burolink {

namespace {

constexpr int checkStallMilliseconds = 5000;
constexpr int endingStallMilliseconds = 1000;
constexpr int stalled = -1;  // our own marker: the printer took nothing in time
// How long an ended command may take to go before it is killed.
constexpr int endGraceMilliseconds = 2000;

void sleepMilliseconds(int milliseconds) {
  timespec step{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000};
  while (nanosleep(&step, &step) != 0 && errno == EINTR) {
  }
}

// A reader that went away must cost a write error, not the program: SIGPIPE
// is held back around the write and a signal it raised is taken off again.
class SigpipeHeld {
 public:
  SigpipeHeld() {
    sigemptyset(&pipeOnly_);
    sigaddset(&pipeOnly_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly_, &previous_);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~SigpipeHeld() {
    sigset_t pending;
    sigpending(&pending);
    if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
      timespec none{0, 0};
      sigtimedwait(&pipeOnly_, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;

 private:
  sigset_t pipeOnly_{};
  sigset_t previous_{};
  bool wasPending_ = false;
};

// The user gave up on the printer (ESC) or a signal asked the program to end
// while the printer took nothing.
constexpr int interrupted = -2;

// Whether a wait for the printer must end now: a termination signal that came
// during it, or ESC typed.
bool waitAnswered(bool endingBefore, KeyWatch* keyboard) {
  if (!endingBefore && signals::pendingTermination()) return true;
  return keyboard && keyboard->escapeWaiting();
}

// Writes everything to a non-blocking descriptor, waiting while the reader is
// busy. 0, an errno value, `stalled` when nothing moved for the limit, or
// `interrupted`. The wait watches the keyboard and the signals too, so that
// ESC and a termination signal are answered at once.
int writeWithin(int fd, const char* data, std::size_t length, int stallMilliseconds,
                KeyWatch* keyboard, SerialDriver* line = nullptr) {
  SigpipeHeld held;
  long stallStart = -1;
  bool lastPollReady = false;
  const bool endingBefore = signals::pendingTermination() != 0;
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n > 0) {
      data += n;
      length -= static_cast<std::size_t>(n);
      stallStart = -1;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    long now = monotonicMs();
    if (stallStart < 0) stallStart = now;
    if (now - stallStart >= stallMilliseconds) return stalled;
    if (waitAnswered(endingBefore, keyboard)) return interrupted;
    if (line) line->keepReceiving();
    // Printer devices answer every poll at once, so a busy one is waited on
    // by sleeping rather than by spinning on poll.
    if (lastPollReady) sleepMilliseconds(10);
    lastPollReady = waitForLineOrKeys(fd, POLLOUT, keyboard, 50) != 0;
  }
  return 0;
}

// The status lines as the kernel's lp driver reads them. 0 when ready or when
// the device gives no status (it is not a parallel or USB printer).
int deviceStatusNumber(int fd) {
  int status = 0;
  if (ioctl(fd, LPGETSTATUS, &status) != 0) return 0;
  if (status & LP_PERRORP) return printererror::none;  // the error line is inactive
  if (status & LP_POUTPA) return printererror::outOfPaper;
  if (!(status & LP_PSELECD)) return printererror::timeout;  // off line
  return printererror::deviceFault;
}

bool underDev(const std::string& path) { return path.rfind("/dev/", 0) == 0; }

std::string commandText(const std::string& target) { return target.substr(1); }

bool isExecutableFile(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool isShellBuiltin(const std::string& word) {
  static const char* const builtins[] = {":",     "exec", "eval",  "true",   "false", "echo",
                                         "printf", "cd",  "read",  "test",   "[",     "command",
                                         "set",   "export", "trap", "ulimit", "umask", "."};
  for (const char* builtin : builtins) {
    if (word == builtin) return true;
  }
  return false;
}

// Whether the shell would find the command's first word. A word the shell
// would first have to expand (quotes, variables, assignments) is taken as found.
bool commandCanBeFound(const std::string& command) {
  std::size_t start = command.find_first_not_of(" \t");
  if (start == std::string::npos) return false;
  std::size_t end = command.find_first_of(" \t;|&<>()\n", start);
  std::string word = command.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (word.empty()) return false;
  if (word.find_first_of("'\"$`\\=*?~{") != std::string::npos) return true;
  if (isShellBuiltin(word)) return true;
  if (word.find('/') != std::string::npos) return isExecutableFile(word);
  const char* pathValue = std::getenv("PATH");
  std::string path = pathValue ? pathValue : "/usr/local/bin:/usr/bin:/bin";
  std::size_t from = 0;
  for (;;) {
    std::size_t colon = path.find(':', from);
    std::string dir = path.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
    if (isExecutableFile((dir.empty() ? std::string(".") : dir) + "/" + word)) return true;
    if (colon == std::string::npos) return false;
    from = colon + 1;
  }
}

void closeDescriptorsFrom(int first) {
#ifdef SYS_close_range
  if (syscall(SYS_close_range, first, ~0U, 0) == 0) return;
#endif
  for (int fd = first; fd < 1024; ++fd) ::close(fd);
}

// After fork: the job on standard input, output out of the user's screen, in
// a process group of its own so that everything the command starts can be
// ended with it.
[[noreturn]] void runInChild(int jobReader, const char* command) {
  setpgid(0, 0);
  dup2(jobReader, 0);
  int nowhere = ::open("/dev/null", O_WRONLY);
  if (nowhere >= 0) {
    dup2(nowhere, 1);
    dup2(nowhere, 2);
  }
  closeDescriptorsFrom(3);
  // An ignored signal stays ignored across exec: the command gets the defaults.
  for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
  _exit(127);
}

// Waits at most this long for the command to end: what waitpid said, 0 while
// it still runs.
pid_t waitWithin(pid_t leader, int milliseconds, int& status) {
  long start = monotonicMs();
  for (;;) {
    pid_t done = waitpid(leader, &status, WNOHANG);
    if (done != 0) return done;
    if (monotonicMs() - start >= milliseconds) return 0;
    sleepMilliseconds(5);
  }
}

// Ends the command's whole process group, also what it started and left
// behind: politely, then for good.
void endGroup(pid_t leader, bool leaderGone) {
  kill(-leader, SIGTERM);
  int status = 0;
  if (!leaderGone && waitWithin(leader, endGraceMilliseconds, status) == 0) {
    kill(-leader, SIGKILL);
    waitpid(leader, &status, 0);
  }
  kill(-leader, SIGKILL);
}

int numberForExit(int status) {
  if (WIFEXITED(status)) {
    int code = WEXITSTATUS(status);
    if (code == 0) return printererror::none;
    if (code == 127) return printererror::commandNotFound;  // the shell found no such program
    if (code == 126) return printererror::timeout;           // found, but not runnable
  }
  return printererror::deviceFault;
}

}  // namespace

std::string printerTargetFromEnvironment() {
  const char* value = setting("BUROLINK_LPT1");
  return value && *value ? std::string(value) : std::string("/dev/lp0");
}

LinuxPrinter::LinuxPrinter(std::string target, int stallMilliseconds)
    : target_(std::move(target)), stallMilliseconds_(stallMilliseconds) {
  isCommand_ = !target_.empty() && target_[0] == '|';
}

LinuxPrinter::~LinuxPrinter() {
  if (open_) closeJob();
}

int LinuxPrinter::failureNumber(int errorValue) const {
  if (errorValue == interrupted) return printererror::timeout;
  if (errorValue == stalled) {
    if (isDevice_ && fd_ >= 0) {
      int status = deviceStatusNumber(fd_);
      if (status != 0) return status;
    }
    return printererror::timeout;
  }
  switch (errorValue) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case EPIPE:
    case EBUSY:
    case ETIMEDOUT:
      return printererror::timeout;
    case ENOSPC:
      return isDevice_ ? printererror::outOfPaper : printererror::diskFull;
    case EDQUOT:
    case EFBIG:
      return printererror::diskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return printererror::permissionDenied;
    case EISDIR:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return printererror::pathAccess;
    case EIO:
      if (isDevice_ && fd_ >= 0) {
        int status = deviceStatusNumber(fd_);
        if (status != 0) return status;
        return printererror::deviceFault;
      }
      return printererror::ioError;
    default:
      return printererror::ioError;
  }
}

// Opens the device, FIFO or file for writing; sets fd_. 0 or an error number.
int LinuxPrinter::openPath(bool& isDevice) {
  isDevice = false;
  struct stat info{};
  bool exists = stat(target_.c_str(), &info) == 0;
  if (!exists && (errno != ENOENT || underDev(target_))) return printererror::timeout;
  if (exists && S_ISDIR(info.st_mode)) return printererror::pathAccess;
  if (exists && S_ISBLK(info.st_mode)) return printererror::pathAccess;  // never print onto a disk
  if (exists && S_ISCHR(info.st_mode)) {
    isDevice = true;
    fd_ = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    return fd_ < 0 ? printererror::timeout : 0;
  }
  if (exists && S_ISFIFO(info.st_mode)) {
    fd_ = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return fd_ < 0 ? printererror::timeout : 0;  // ENXIO: nobody reads it
  }
  int flags = O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC;
  if (!exists) {
    fd_ = ::open(target_.c_str(), flags | O_CREAT | O_EXCL, 0600);
    if (fd_ >= 0) {
      fchmod(fd_, 0600);
      return 0;
    }
    if (errno == ENOENT || errno == ENOTDIR) return printererror::pathNotFound;
    if (errno != EEXIST) return failureNumber(errno);
  }
  fd_ = ::open(target_.c_str(), flags);
  return fd_ < 0 ? failureNumber(errno) : 0;
}

int LinuxPrinter::check() {
  if (isCommand_) {
    return commandCanBeFound(commandText(target_)) ? printererror::none : printererror::commandNotFound;
  }
  if (open_) closeJob();
  int result = openPath(isDevice_);
  if (result != 0) return result;
  if (isDevice_) result = deviceStatusNumber(fd_);
  if (result == 0) {
    int written = writeWithin(fd_, " \b", 2, std::min(stallMilliseconds_, checkStallMilliseconds),
                              keys_);
    if (written != 0) result = failureNumber(written);
  }
  if (::close(fd_) != 0 && result == 0 && !isDevice_) result = failureNumber(errno);
  fd_ = -1;
  return result;
}

int LinuxPrinter::startCommand() {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return printererror::ioError;
  std::string command = commandText(target_);
  pid_t pid = fork();
  if (pid < 0) {
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    return printererror::ioError;
  }
  if (pid == 0) runInChild(pipeEnds[0], command.c_str());
  setpgid(pid, pid);  // either side may come first
  ::close(pipeEnds[0]);
  fd_ = pipeEnds[1];
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  child_ = pid;
  return 0;
}

void LinuxPrinter::endCommandNow() {
  if (!isCommand_) return;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (child_ < 0) return;
  endGroup(child_, false);
  child_ = -1;
}

// Ends the job's command and waits a bounded time for it. `stoppedEarly`: the
// command closed its input before it had the whole job.
int LinuxPrinter::endCommand(bool stoppedEarly) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (child_ < 0) return 0;
  int status = 0;
  // The program is being ended: the command gets a moment to finish what it
  // was given, then nothing of it outlives the program.
  if (signals::pendingTermination()) {
    endGroup(child_, waitWithin(child_, endingStallMilliseconds, status) != 0);
    child_ = -1;
    return 0;
  }
  pid_t done = waitWithin(child_, stallMilliseconds_, status);
  int result = 0;
  if (done == 0) {
    endGroup(child_, false);
    result = printererror::timeout;
  } else if (done < 0) {
    result = printererror::ioError;
  } else {
    result = numberForExit(status);
    if (result == 0 && stoppedEarly) result = printererror::deviceFault;
  }
  child_ = -1;
  return result;
}

int LinuxPrinter::openJob() {
  if (open_) closeJob();
  jobError_ = 0;
  hurried_ = false;
  int result = 0;
  if (isCommand_) {
    isDevice_ = false;
    result = startCommand();
  } else {
    result = openPath(isDevice_);
    if (result == 0 && isDevice_) {
      result = deviceStatusNumber(fd_);
      if (result != 0) {
        ::close(fd_);
        fd_ = -1;
      }
    }
  }
  open_ = result == 0;
  return result;
}

int LinuxPrinter::write(const char* data, std::size_t length) {
  if (!open_) return printererror::timeout;
  if (jobError_ != 0) return jobError_;
  if (length == 0) return 0;
  // While the program is being ended, or after the operator gave up, a
  // printer that stopped taking bytes gets a moment, not the whole stall
  // limit: it must not hold the exit or the call's end.
  int stall = hurried_ || signals::pendingTermination()
                  ? std::min(stallMilliseconds_, endingStallMilliseconds)
                  : stallMilliseconds_;
  int written = writeWithin(fd_, data, length, stall, keys_, line_);
  if (written == 0) return 0;
  if (isCommand_) {
    if (written == EPIPE) {
      jobError_ = endCommand(true);
    } else {
      // The job is abandoned: a command that stopped taking it is not
      // waited for a second time.
      jobError_ = written == stalled || written == interrupted ? printererror::timeout
                                                                : printererror::deviceFault;
      endCommandNow();
    }
  } else {
    jobError_ = failureNumber(written);
  }
  return jobError_;
}

int LinuxPrinter::closeJob() {
  if (!open_) return 0;
  open_ = false;
  int result = 0;
  if (isCommand_) {
    result = endCommand(false);
  } else if (fd_ >= 0) {
    if (::close(fd_) != 0 && !isDevice_) result = failureNumber(errno);
    fd_ = -1;
  }
  return jobError_ != 0 ? jobError_ : result;
}

}  // namespace burolink
