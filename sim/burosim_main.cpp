// burosim: the simulated modem and bureaus on a pseudo-terminal, in real time.
//
// A pseudo-terminal has no modem lines, so the program's side speaks through
// the device's life: the program closing the device is a DTR drop, and a
// carrier lost at the far end closes our side (the program reads EIO, its
// lost carrier) and a fresh device takes the link's place.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "BurosimOptions.h"
#include "Sim.h"
#include "Version.h"

namespace burolink {

namespace {

volatile sig_atomic_t stopRequested = 0;

void onStopSignal(int) { stopRequested = 1; }

double monotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

struct Pty {
  int master = -1;
  std::string slavePath;
};

// A new pseudo-terminal whose device nobody holds open: raw, so a plain
// open of the link reads what the modem says byte for byte.
bool openPty(Pty& pty, std::string& error) {
  int master = -1, slave = -1;
  char name[256] = {};
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    error = std::string("openpty: ") + std::strerror(errno);
    return false;
  }
  termios raw{};
  if (tcgetattr(slave, &raw) == 0) {
    cfmakeraw(&raw);
    cfsetispeed(&raw, B2400);
    cfsetospeed(&raw, B2400);
    tcsetattr(slave, TCSANOW, &raw);
  }
  close(slave);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  pty.master = master;
  pty.slavePath = name;
  return true;
}

// Points the link at the device in one step; never replaces anything but a link.
bool placeLink(const std::string& link, const std::string& target, std::string& error) {
  struct stat info {};
  if (lstat(link.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
    error = link + " exists and is not a symbolic link";
    return false;
  }
  std::string temporary = link + ".burosim-" + std::to_string(getpid());
  unlink(temporary.c_str());
  if (symlink(target.c_str(), temporary.c_str()) != 0 ||
      rename(temporary.c_str(), link.c_str()) != 0) {
    error = "cannot make the link " + link + ": " + std::strerror(errno);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

void removeLink(const std::string& link, const std::string& target) {
  char buffer[512];
  ssize_t n = readlink(link.c_str(), buffer, sizeof buffer - 1);
  if (n < 0) return;
  buffer[n] = '\0';
  if (target == buffer) unlink(link.c_str());
}

void announce(const Pty& pty) {
  std::printf("%s\n", pty.slavePath.c_str());
  std::fflush(stdout);
}

// The speed the program set on its side, for pacing and CONNECT.
long portSpeed(int master) {
  termios t{};
  if (tcgetattr(master, &t) != 0) return 0;
  struct Rate {
    speed_t code;
    long bps;
  };
  static const Rate rates[] = {{B300, 300},     {B1200, 1200},   {B2400, 2400},
                               {B4800, 4800},   {B9600, 9600},   {B19200, 19200},
                               {B38400, 38400}, {B57600, 57600}, {B115200, 115200}};
  speed_t code = cfgetospeed(&t);
  for (const Rate& r : rates) {
    if (r.code == code) return r.bps;
  }
  return 0;
}

bool farEndClosed(int master) {
  pollfd p{master, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) && !(p.revents & POLLIN);
}

class Server {
 public:
  Server(const BurosimOptions& options, SimWorld& world) : options_(options), sim_(world) {}

  int run() {
    std::string error;
    if (!openPty(pty_, error) || !placeLink(options_.link, pty_.slavePath, error)) {
      std::fprintf(stderr, "burosim: %s\n", error.c_str());
      return 1;
    }
    if (!options_.logFile.empty()) {
      log_ = open(options_.logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC,
                  0600);
      if (log_ < 0) {
        std::fprintf(stderr, "burosim: %s: %s\n", options_.logFile.c_str(), std::strerror(errno));
        removeLink(options_.link, pty_.slavePath);
        return 1;
      }
    }
    announce(pty_);
    while (!stopRequested && !finished()) step();
    removeLink(options_.link, pty_.slavePath);
    if (log_ >= 0) close(log_);
    close(pty_.master);
    return 0;
  }

 private:
  bool finished() const {
    return options_.once && sim_.callsMade() > 0 && !sim_.carrier() && pending_.empty();
  }

  void step() {
    double now = monotonicSeconds();
    sim_.advance(now);
    if (!farOpen_) {
      if (farEndClosed(pty_.master)) {
        discardOutput(now);
        sleepUntilSomething(now, 0.04);
        return;
      }
      farOpen_ = true;
      long speed = portSpeed(pty_.master);
      sim_.setPortSpeed(speed);
      sim_.setDtr(now, true);
    }
    readFromProgram(now);
    if (!farOpen_) return;
    if (speedCheckDue_ <= now) {
      sim_.setPortSpeed(portSpeed(pty_.master));
      speedCheckDue_ = now + 0.5;
    }
    writeToProgram(now);
    noticeCarrierDrop(now);
    waitForWork(now);
  }

  void readFromProgram(double now) {
    char buffer[4096];
    for (int rounds = 0; rounds < 16; ++rounds) {
      ssize_t n = read(pty_.master, buffer, sizeof buffer);
      if (n > 0) {
        std::string bytes(buffer, static_cast<std::size_t>(n));
        if (log_ >= 0 && write(log_, buffer, static_cast<std::size_t>(n)) < 0) {
          // a full log disk must not stop the line
        }
        sim_.receive(now, bytes);
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
      programClosed(now);  // EIO: the program closed the device
      return;
    }
  }

  void programClosed(double now) {
    farOpen_ = false;
    wasConnected_ = false;
    sim_.setDtr(now, false);
    pending_.clear();
  }

  void discardOutput(double now) {
    std::string lost;
    sim_.take(now, lost, std::numeric_limits<std::size_t>::max());
  }

  void writeToProgram(double now) {
    if (pending_.size() < 4096) sim_.take(now, pending_, 4096 - pending_.size());
    while (!pending_.empty()) {
      ssize_t n = write(pty_.master, pending_.data(), pending_.size());
      if (n <= 0) return;
      pending_.erase(0, static_cast<std::size_t>(n));
      if (pending_.size() < 1024) sim_.take(now, pending_, 4096 - pending_.size());
    }
  }

  // The far end hung up while the program holds the line: the program must
  // see its lost carrier, which on a pseudo-terminal means our side closes.
  void noticeCarrierDrop(double now) {
    bool connected = sim_.carrier();
    if (wasConnected_ && !connected && farOpen_) {
      double until = now + 0.3;  // let the NO CARRIER text go out first
      while (monotonicSeconds() < until && !stopRequested) {
        double t = monotonicSeconds();
        writeToProgram(t);
        if (pending_.empty() && sim_.nextWake(t) > t + 0.3) break;
        sleepUntilSomething(t, 0.01);
      }
      replacePty();
      connected = false;
    }
    wasConnected_ = connected;
  }

  void replacePty() {
    std::string error;
    Pty fresh;
    if (!openPty(fresh, error)) {
      std::fprintf(stderr, "burosim: %s\n", error.c_str());
      stopRequested = 1;
      return;
    }
    close(pty_.master);
    std::string old = pty_.slavePath;
    pty_ = fresh;
    if (!placeLink(options_.link, pty_.slavePath, error)) {
      std::fprintf(stderr, "burosim: %s\n", error.c_str());
      stopRequested = 1;
    }
    farOpen_ = false;
    pending_.clear();
    announce(pty_);
  }

  void waitForWork(double now) {
    double wake = sim_.nextWake(now);
    double seconds = std::isinf(wake) ? 1.0 : std::min(1.0, std::max(0.0, wake - now));
    if (!pending_.empty()) seconds = 0.05;  // the device is full: POLLOUT says when it drains
    pollfd p{pty_.master, static_cast<short>(POLLIN | (pending_.empty() ? 0 : POLLOUT)), 0};
    timespec timeout = toTimespec(seconds);
    sigset_t none;
    sigemptyset(&none);
    ppoll(&p, 1, &timeout, &none);
  }

  void sleepUntilSomething(double now, double atMost) {
    double wake = sim_.nextWake(now);
    double seconds = std::min(atMost, std::max(0.0, wake - now));
    timespec timeout = toTimespec(seconds);
    sigset_t none;
    sigemptyset(&none);
    ppoll(nullptr, 0, &timeout, &none);
  }

  static timespec toTimespec(double seconds) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(seconds);
    t.tv_nsec = static_cast<long>((seconds - static_cast<double>(t.tv_sec)) * 1e9);
    if (t.tv_nsec < 1000000 && t.tv_sec == 0 && seconds > 0) t.tv_nsec = 1000000;
    return t;
  }

  const BurosimOptions& options_;
  Sim sim_;
  Pty pty_;
  int log_ = -1;
  bool farOpen_ = false;
  bool wasConnected_ = false;
  double speedCheckDue_ = 0;
  std::string pending_;
};

}  // namespace

int runBurosim(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  BurosimOptions options;
  SimWorld world;
  std::string error;
  if (parseBurosimOptions(args, options, world, error) != 0) {
    std::fprintf(stderr, "burosim: %s\n%s", error.c_str(), burosimUsage().c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(burosimUsage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("burosim (%s)\n", programAndVersion);
    return 0;
  }
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGHUP);
  sigprocmask(SIG_BLOCK, &blocked, nullptr);  // delivered only inside ppoll
  Server server(options, world);
  return server.run();
}

}  // namespace burolink

int main(int argc, char** argv) { return burolink::runBurosim(argc, argv); }
