#pragma once
// A host that takes no connection and answers none: a listener with a
// backlog of zero whose queue four connections of its own have filled, so the
// kernel drops the next one's SYN and that connection never completes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace burolink {

struct SilentHost {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  int queued[4] = {-1, -1, -1, -1};
  int port = 0;

  SilentHost() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    for (int& fd : queued) {
      fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    poll(nullptr, 0, 50);  // the queued handshakes complete
  }
  ~SilentHost() {
    for (int fd : queued) close(fd);
    close(listener);
  }
  SilentHost(const SilentHost&) = delete;
  SilentHost& operator=(const SilentHost&) = delete;

  // "tcp://127.0.0.1:PORT" for the scheme "tcp://".
  std::string url(const std::string& scheme) const { return scheme + "127.0.0.1:" + std::to_string(port); }
};

}  // namespace burolink
