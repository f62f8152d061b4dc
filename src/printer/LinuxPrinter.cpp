#include "printer/LinuxPrinter.h"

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
#include <cstring>
#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>

#include "terminal/KeyWatch.h"
#include "system/MonotonicClock.h"
#include "system/Settings.h"
#include "system/Signals.h"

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

// What the device's status lines say, as the operator is told it.
std::string statusText(int number) {
  switch (number) {
    case printererror::outOfPaper: return "the printer is out of paper";
    case printererror::timeout: return "the printer is off line";
    default: return "the printer reports a fault";
  }
}

std::string secondsText(int milliseconds) { return std::to_string((milliseconds + 999) / 1000); }

std::string commandText(const std::string& target) { return target.substr(1); }

// The first word of a command, as the shell would look it up.
std::string firstWord(const std::string& command) {
  std::size_t start = command.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  std::size_t end = command.find_first_of(" \t;|&<>()\n", start);
  return command.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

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
  std::string word = firstWord(command);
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

// How the command ended, as waitpid told it.
std::string exitText(int status) {
  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    return "the command was ended by signal " + std::to_string(sig) + " (" + strsignal(sig) + ")";
  }
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (code == 127) return "the shell found no such program (exit status 127)";
  if (code == 126) return "the command cannot be run (exit status 126)";
  return "the command ended with exit status " + std::to_string(code);
}

}  // namespace

PrinterSetting printerSetting(const char* defaultDevice) {
  const char* value = setting("BUROLINK_LPT1");
  if (value && *value) return {value, true};
  return {defaultDevice, false};
}

std::string printerTargetFromEnvironment() { return printerSetting().target; }

LinuxPrinter::LinuxPrinter(std::string target, int stallMilliseconds)
    : LinuxPrinter(PrinterSetting{std::move(target), true}, stallMilliseconds) {}

LinuxPrinter::LinuxPrinter(const PrinterSetting& setting, int stallMilliseconds)
    : target_(setting.target), given_(setting.given), stallMilliseconds_(stallMilliseconds) {
  isCommand_ = !target_.empty() && target_[0] == '|';
}

PrinterFailure LinuxPrinter::lastFailure() const {
  PrinterFailure failure;
  if (reason_.empty()) return failure;
  failure.printer = "LPT1 = " + target_ + (given_ ? " (BUROLINK_LPT1)" : " (BUROLINK_LPT1 is unset)");
  failure.reason = reason_;
  if (!printerAtFault_) failure.fix = printerSettingFix;
  failure.command = isCommand_;
  return failure;
}

int LinuxPrinter::refuse(int number, const std::string& reason) {
  reason_ = reason;
  printerAtFault_ = false;
  return number;
}

int LinuxPrinter::failed(int errorValue) {
  if (errorValue == interrupted) {
    return refuse(printererror::timeout, "given up while the printer took nothing");
  }
  if ((errorValue == stalled || errorValue == EIO) && isDevice_) {
    int status = deviceStatus();
    if (status != 0) return status;
  }
  int number = failureNumber(errorValue);
  if (errorValue == stalled) return refuse(number, "took nothing for " + secondsText(stallUsedMs_) + " s");
  return refuse(number, std::strerror(errorValue));
}

int LinuxPrinter::deviceStatus() {
  int number = fd_ >= 0 ? deviceStatusNumber(fd_) : 0;
  if (number != 0) {
    refuse(number, statusText(number));
    printerAtFault_ = true;
  }
  return number;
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
  if (!exists && (errno != ENOENT || underDev(target_))) {
    return refuse(printererror::timeout, std::strerror(errno));
  }
  if (exists && S_ISDIR(info.st_mode)) return refuse(printererror::pathAccess, "a folder, not a printer");
  if (exists && S_ISBLK(info.st_mode)) return refuse(printererror::pathAccess, "a disk, never printed onto");
  if (exists && S_ISCHR(info.st_mode)) {
    isDevice = true;
    fd_ = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    return fd_ < 0 ? refuse(printererror::timeout, std::strerror(errno)) : 0;
  }
  if (exists && S_ISFIFO(info.st_mode)) {
    fd_ = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0) return 0;
    return refuse(printererror::timeout, errno == ENXIO ? "a FIFO no program reads" : std::strerror(errno));
  }
  int flags = O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC;
  if (!exists) {
    fd_ = ::open(target_.c_str(), flags | O_CREAT | O_EXCL, 0600);
    if (fd_ >= 0) {
      fchmod(fd_, 0600);
      return 0;
    }
    if (errno == ENOENT || errno == ENOTDIR) {
      return refuse(printererror::pathNotFound, "its folder does not exist");
    }
    if (errno != EEXIST) return failed(errno);
  }
  fd_ = ::open(target_.c_str(), flags);
  return fd_ < 0 ? failed(errno) : 0;
}

int LinuxPrinter::check() {
  reason_.clear();
  if (isCommand_) {
    std::string command = commandText(target_);
    if (commandCanBeFound(command)) return printererror::none;
    return refuse(printererror::commandNotFound,
                  "\"" + firstWord(command) + "\" is not a program on the PATH");
  }
  if (open_) closeJob();
  int result = openPath(isDevice_);
  if (result != 0) return result;
  if (isDevice_) result = deviceStatus();
  if (result == 0) {
    stallUsedMs_ = std::min(stallMilliseconds_, checkStallMilliseconds);
    int written = writeWithin(fd_, " \b", 2, stallUsedMs_, keys_);
    if (written != 0) result = failed(written);
  }
  if (::close(fd_) != 0 && result == 0 && !isDevice_) result = failed(errno);
  fd_ = -1;
  return result;
}

int LinuxPrinter::startCommand() {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return refuse(printererror::ioError, std::strerror(errno));
  std::string command = commandText(target_);
  pid_t pid = fork();
  if (pid < 0) {
    int error = errno;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    return refuse(printererror::ioError, std::strerror(error));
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
    result = refuse(printererror::timeout,
                    "the command did not end within " + secondsText(stallMilliseconds_) + " s");
  } else if (done < 0) {
    result = refuse(printererror::ioError, std::strerror(errno));
  } else {
    result = numberForExit(status);
    const std::string early = stoppedEarly ? " before it took the whole job" : "";
    if (result != 0) refuse(result, exitText(status) + early);
    if (result == 0 && stoppedEarly) {
      result = refuse(printererror::deviceFault, "the command stopped reading before the end of the job");
    }
  }
  child_ = -1;
  return result;
}

int LinuxPrinter::openJob() {
  if (open_) closeJob();
  jobError_ = 0;
  hurried_ = false;
  reason_.clear();
  int result = 0;
  if (isCommand_) {
    isDevice_ = false;
    result = startCommand();
  } else {
    result = openPath(isDevice_);
    if (result == 0 && isDevice_) {
      result = deviceStatus();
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
  stallUsedMs_ = stall;
  int written = writeWithin(fd_, data, length, stall, keys_, line_);
  if (written == 0) return 0;
  if (isCommand_) {
    if (written == EPIPE) {
      jobError_ = endCommand(true);
    } else {
      // The job is abandoned: a command that stopped taking it is not
      // waited for a second time.
      jobError_ = written == stalled || written == interrupted
                      ? failed(written)
                      : refuse(printererror::deviceFault, std::strerror(written));
      endCommandNow();
    }
  } else {
    jobError_ = failed(written);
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
    if (::close(fd_) != 0 && !isDevice_) result = failed(errno);
    fd_ = -1;
  }
  return jobError_ != 0 ? jobError_ : result;
}

}  // namespace burolink
