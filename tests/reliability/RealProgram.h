#pragma once
// The real program and the real burosim together, for the reliability tests
// that must go through the real terminal, the real termios driver and the
// real printer: the demo set-up on disk, the ports and printer of one run,
// an applicant typed with real keys, and a few looks at the outside world
// (lock files, what a process has read).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Version.h"
#include "config/ConfigFile.h"
#include "config/ConfigRecord.h"
#include "serial/SerialLock.h"
#include "support/SimHarness.h"
#include "support/TestPlatform.h"
#include "support/Tmux.h"

namespace burolink {

namespace realprogram {

#ifdef BUROSIM_BINARY
inline const char* const burosimBinary = BUROSIM_BINARY;
#else
inline const char* const burosimBinary = nullptr;
#endif

inline const std::string crLf = "\r\n";
inline const std::string organisation = "Demo Loan Office";

// The two header lines as the program writes them for `organisation`.
inline std::string reportHeader() {
  return std::string(23, ' ') + "Credit Report For DEMO LOAN OFFICE" + crLf + std::string(34, ' ') +
         programAndVersion + crLf;
}

// "BUROLINK.cfg" with the set-up burosim answers, the modem on COM2; `change`
// may alter the record before it is written.
inline void writeDemoConfig(const TempDir& dir,
                            const std::function<void(ConfigRecord&)>& change = nullptr) {
  ConfigRecord config{};
  setDefaultConfig(config);
  fillDemoConfig(config, 2);
  if (change) change(config);
  dir.write(configFileName, std::string(reinterpret_cast<const char*>(&config), sizeof config));
}

// The program's environment: COM2 the given device, every other port absent.
inline TmuxOptions programOptions(const TempDir& dir, const std::string& com2,
                                  const std::string& printer) {
  TmuxOptions o;
  o.directory = dir.path();
  o.env = {{"BUROLINK_COM1", "none"}, {"BUROLINK_COM2", com2},
           {"BUROLINK_COM3", "none"}, {"BUROLINK_COM4", "none"},
           {"BUROLINK_LPT1", printer}, {"BUROLINK_ORGANISATION", organisation}};
  return o;
}

inline void sleepSeconds(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Polls until the condition holds; false after the timeout.
inline bool waitUntil(const std::function<bool()>& condition, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    sleepSeconds(0.02);
  }
  return condition();
}

// Polls the pane until one of the texts shows; the one found, or empty.
inline std::string waitForAny(TmuxSession& tmux, const std::vector<std::string>& texts,
                              double seconds) {
  std::string found;
  waitUntil(
      [&] {
        std::string screen = tmux.capture();
        for (const std::string& text : texts) {
          if (screen.find(text) != std::string::npos) {
            found = text;
            return true;
          }
        }
        return false;
      },
      seconds);
  return found;
}

// The invented applicant JOHN Q SAMPLE, single, typed with real keys; the
// first name can be replaced by any text the keyboard can send.
inline void typeApplicant(TmuxSession& tmux, const std::string& firstName = "john") {
  const std::vector<std::string> fields = {
      firstName, "q", "sample", "", "123456789", "012345", "m", "", "", "", "123", "main", "st",
      "4b", "anytown", "ca", "99999", "55", "oak", "ave", "", "oldtown", "ca", "99998"};
  for (const std::string& text : fields) {
    if (!text.empty()) tmux.sendText(text);
    tmux.sendKeys({"Tab"});
  }
}

// Empty once the pane shows the text; otherwise what is missing and the pane.
inline std::string waitStep(TmuxSession& tmux, const std::string& text, double seconds) {
  return tmux.waitFor(text, seconds) ? std::string() : "no \"" + text + "\"\n" + tmux.capture();
}

// From the main menu to the form with the applicant typed: A, initials, the
// applicant. Returns a reason when a screen did not come, empty when the
// form shows the applicant.
inline std::string openFormWithApplicant(TmuxSession& tmux, const std::string& firstName = "john") {
  std::string why = waitStep(tmux, "Main Menu", 15);
  if (!why.empty()) return why;
  tmux.sendText("A");
  if (!(why = waitStep(tmux, "Your Initials?", 15)).empty()) return why;
  tmux.sendText("jd");
  tmux.sendKeys({"Enter"});
  if (!(why = waitStep(tmux, "Personal Information", 15)).empty()) return why;
  typeApplicant(tmux, firstName);
  return waitStep(tmux, "OLDTOWN", 15);
}

// From the form to the bureau box: F10, then F1 for the report type. Empty
// when the bureau box waits for its key.
inline std::string fromTheFormToTheBureauBox(TmuxSession& tmux) {
  tmux.sendKeys({"F10"});
  std::string why = waitStep(tmux, "TYPE OF REPORT", 15);
  if (!why.empty()) return why;
  tmux.sendKeys({"F1"});
  return waitStep(tmux, "F10 = ALL LISTED", 15);
}

// From the main menu to the bureau box: A, initials, the applicant, F10, the
// report type. Returns a reason when a screen did not come, empty when the
// bureau box waits for its key.
inline std::string toTheBureauBox(TmuxSession& tmux, const std::string& firstName = "john") {
  std::string why = openFormWithApplicant(tmux, firstName);
  return why.empty() ? fromTheFormToTheBureauBox(tmux) : why;
}

// From the form to the Equifax call: the bureau box, then F1 for Equifax
// alone. A reason, or empty when the call has begun.
inline std::string callEquifaxFromTheForm(TmuxSession& tmux) {
  std::string why = fromTheFormToTheBureauBox(tmux);
  if (!why.empty()) return why;
  tmux.sendKeys({"F1"});
  return waitStep(tmux, "CALLING EQUIFAX", 30);
}

// From the main menu to the Equifax call. Returns a reason when a screen did
// not come, empty when the call has begun.
inline std::string startEquifaxCall(TmuxSession& tmux, const std::string& firstName = "john") {
  std::string why = openFormWithApplicant(tmux, firstName);
  return why.empty() ? callEquifaxFromTheForm(tmux) : why;
}

// ESC from a screen that goes back to the main menu with it, then out; a
// reason, or empty when the program ended with status 0.
inline std::string leaveByTheMainMenu(TmuxSession& tmux) {
  tmux.sendKeys({"Escape"});
  if (!tmux.waitFor("Main Menu", 15)) return "no main menu\n" + tmux.capture();
  tmux.sendText("X");
  if (!tmux.waitFor("Exit BUROLINK?", 15)) return "no exit question\n" + tmux.capture();
  tmux.sendText("y");
  tmux.sendKeys({"Enter"});
  if (!tmux.waitForExit(15)) return "the program did not end\n" + tmux.capture();
  if (tmux.exitStatus() != 0) return "exit status " + std::to_string(tmux.exitStatus());
  return "";
}

// From the form back to the main menu and out; a reason, or empty when the
// program ended with status 0.
inline std::string leaveFromTheForm(TmuxSession& tmux) {
  if (!tmux.waitFor("Press F10 To Pull Report", 30)) return "no form\n" + tmux.capture();
  return leaveByTheMainMenu(tmux);
}

// The progress row, as the program showed it while we watched.
struct ProgressWatch {
  TmuxSession& tmux;
  std::string seen;  // every distinct text of row 13, one a line
  std::string last;

  explicit ProgressWatch(TmuxSession& t) : tmux(t) {}

  void look() {
    std::string row = tmux.line(13);
    if (row == last) return;
    last = row;
    seen += row + "\n";
  }
  // Watches until the pane shows the text; false after the timeout.
  bool until(const std::string& text, double seconds) {
    return waitUntil(
        [&] {
          look();
          return tmux.capture().find(text) != std::string::npos;
        },
        seconds);
  }
  // Watches until the call's box is gone and the form is back.
  bool untilTheCallEnds(double seconds) {
    bool gone = waitUntil(
        [&] {
          look();
          return tmux.capture().find("CALLING EQUIFAX") == std::string::npos;
        },
        seconds);
    return gone && until("Press F10 To Pull Report", 30);
  }
  bool showed(const std::string& text) const { return seen.find(text) != std::string::npos; }
};

// The UUCP lock file the program takes for a device, in the first lock
// directory that exists.
inline std::string lockFileFor(const std::string& device) {
  for (const char* dir : {"/run/lock", "/var/lock"}) {
    if (access(dir, W_OK) == 0) return std::string(dir) + "/" + lockNameOf(device);
  }
  return "";
}

inline bool fileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

inline std::string readWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// True when the device's lock file names this process id. Pseudo-terminal
// numbers are handed out again at once, so after a far end vanished the same
// name may be locked, rightly, by another test's program.
inline bool lockedBy(const std::string& device, int pid) {
  std::string path = lockFileFor(device);
  if (path.empty() || !fileExists(path)) return false;
  return std::atoi(readWhole(path).c_str()) == pid;
}

// True when a live process other than this one holds the device's lock file.
inline bool lockedByAnother(const std::string& device) {
  std::string path = lockFileFor(device);
  if (path.empty() || !fileExists(path)) return false;
  int pid = std::atoi(readWhole(path).c_str());
  return pid > 0 && pid != getpid() && (kill(pid, 0) == 0 || errno == EPERM);
}

// burosim on a device nobody else has locked. Pseudo-terminal numbers are
// shared by everything on the machine, and a program elsewhere may still
// hold the lock of a number that has since been handed out again; such a
// device is kept busy while burosim asks for the next one. Null, with a
// reason in `error`, when it cannot be started.
inline std::unique_ptr<BurosimProcess> startBurosim(const std::vector<std::string>& args,
                                                    std::string& error) {
  std::vector<std::unique_ptr<BurosimProcess>> lockedElsewhere;
  for (int attempt = 0; attempt < 8; ++attempt) {
    auto sim = std::make_unique<BurosimProcess>();
    if (!sim->start(burosimBinary, args)) {
      error = sim->error();
      return nullptr;
    }
    if (!lockedByAnother(sim->device())) return sim;
    lockedElsewhere.push_back(std::move(sim));
  }
  error = "every device burosim was given is locked by another process";
  return nullptr;
}

// What a program's capture holds so far: the file it writes has no name in
// the data folder until the capture ends (or a private name of its own
// where the file system cannot make such a file), so it is read through the
// process's open files. Empty when it has none open there.
inline std::string captureSoFar(int pid, const std::string& folder) {
  char* real = realpath(folder.c_str(), nullptr);
  const std::string prefix = std::string(real ? real : folder.c_str()) + "/";
  std::free(real);
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(fds.c_str());
  if (!dir) return "";
  std::string found;
  while (dirent* entry = readdir(dir)) {
    char target[4096];
    std::string link = fds + "/" + entry->d_name;
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    std::string path(target, static_cast<std::size_t>(n));
    if (path.rfind(prefix, 0) != 0) continue;
    std::string name = path.substr(prefix.size());
    if (name.rfind("#", 0) == 0 || name.rfind(".Credit.rpt.", 0) == 0) {
      found = readWhole(link);
      break;
    }
  }
  closedir(dir);
  return found;
}

// The bytes a process has read so far (rchar of /proc/PID/io), -1 when unknown.
inline long long bytesReadBy(int pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string name;
  long long value = -1;
  while (io >> name >> value) {
    if (name == "rchar:") return value;
  }
  return -1;
}

// Opens burosim's device as a program would, raw; -1 on failure.
inline int openRawDevice(const std::string& device) {
  int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  termios raw{};
  if (tcgetattr(fd, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
  }
  return fd;
}

// Sends a command line to the modem on burosim's device and collects what
// comes back until `answer` shows or the time runs out.
inline std::string askModem(const std::string& device, const std::string& line,
                            const std::string& answer, double seconds) {
  int fd = openRawDevice(device);
  if (fd < 0) return "(cannot open " + device + ")";
  std::string got;
  if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) got = "(write failed)";
  waitUntil(
      [&] {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) == 1 && (p.revents & POLLIN)) {
          char buffer[256];
          ssize_t n = read(fd, buffer, sizeof buffer);
          if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
        }
        return got.find(answer) != std::string::npos;
      },
      seconds);
  close(fd);
  return got;
}

}  // namespace realprogram

}  // namespace burolink
