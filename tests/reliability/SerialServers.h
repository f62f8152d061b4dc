#pragma once
// Real serial servers as the tests' own processes (ser2net, sredird behind
// socat, socat): found on the PATH or in the sbin folders, each on a free
// loopback port, started in a process group of its own so that it and every
// child it forked end with the test.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "reliability/RealProgram.h"

extern char** environ;

namespace burolink {

namespace serialservers {

inline std::string findBinary(const std::string& name) {
  std::vector<std::string> places;
  if (const char* path = std::getenv("PATH")) {
    std::string all = path;
    for (std::size_t start = 0; start <= all.size();) {
      std::size_t end = all.find(':', start);
      if (end == std::string::npos) end = all.size();
      places.push_back(all.substr(start, end - start));
      start = end + 1;
    }
  }
  places.insert(places.end(), {"/usr/sbin", "/usr/local/sbin", "/sbin"});
  for (const std::string& place : places) {
    std::string candidate = place + "/" + name;
    if (!place.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// A loopback port nothing listens on at the moment.
inline int freePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// True when the kernel lists a socket listening on 127.0.0.1:port (asking
// by connecting would make the server open the device).
inline bool listening(int port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  char wanted[32];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
  while (std::getline(table, line)) {
    if (line.find(wanted) != std::string::npos && line.find(" 0A ") != std::string::npos) return true;
  }
  return false;
}

// One server process and its log (standard output and error).
class ServerProcess {
 public:
  ServerProcess() = default;
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;
  ~ServerProcess() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    if (!realprogram::waitUntil([&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, 5)) kill();
    ::kill(-pid_, SIGKILL);  // children it forked for connections
  }

  // Starts args[0] and waits until every port listens.
  bool start(std::vector<std::string> args, const std::string& logFile, const std::vector<int>& ports,
             std::string& error) {
    log_ = logFile;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int result = posix_spawn(&pid_, args[0].c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
      pid_ = -1;
      error = args[0] + " could not be started: " + std::string(std::strerror(result));
      return false;
    }
    auto allListen = [&] {
      for (int port : ports) {
        if (!listening(port)) return false;
      }
      return true;
    };
    if (!realprogram::waitUntil(allListen, 10)) {
      error = args[0] + " does not listen:\n" + realprogram::readWhole(log_);
      return false;
    }
    return true;
  }
  // Gone at once, as a machine that loses power or its network.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  std::string log() const { return realprogram::readWhole(log_); }

 private:
  pid_t pid_ = -1;
  std::string log_;
};

}  // namespace serialservers

}  // namespace burolink
