// The system-log line as the system's log socket receives it. The socket is
// a test's own: a child in a mount namespace of its own lays a fresh /dev
// over the host's, so nothing reaches the host's log.
#include "system/SystemLog.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace burolink {
namespace {

constexpr int cannotIsolate = 77;

// In the child: what the log socket got for one record, or exit 77 when this
// machine gives no private mount namespace (not root, or no CAP_SYS_ADMIN).
[[noreturn]] void recordIntoPrivateSocket(int reply, const std::string& text) {
  if (unshare(CLONE_NEWNS) != 0) _exit(cannotIsolate);
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(cannotIsolate);
  if (mount("burolink-test", "/dev", "tmpfs", 0, "mode=0755") != 0) _exit(cannotIsolate);
  int sink = socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "/dev/log");
  if (sink < 0 || bind(sink, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(2);
  {
    LinuxSystemLog log;
    log.record(text);
  }
  char got[2048];
  ssize_t n = recv(sink, got, sizeof got, MSG_DONTWAIT);
  if (n > 0 && write(reply, got, static_cast<std::size_t>(n)) != n) _exit(3);
  _exit(n > 0 ? 0 : 4);
}

TEST(SystemLog, ALineReachesTheLogSocketAsBurolinkAtUserInfo) {
  const std::string text = "user=clerk bureau=TRW type=2 result=GOT REPORT bytes=1234 seconds=17";
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeEnds[0]);
    recordIntoPrivateSocket(pipeEnds[1], text);
  }
  close(pipeEnds[1]);
  std::string received;
  char chunk[512];
  ssize_t n;
  while ((n = read(pipeEnds[0], chunk, sizeof chunk)) > 0) received.append(chunk, static_cast<std::size_t>(n));
  close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == cannotIsolate) {
    GTEST_SKIP() << "no private mount namespace here (needs root): the log socket cannot be the test's own";
  }
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the log socket received nothing";
  // <14> is facility user (1 * 8) at level info (6).
  EXPECT_EQ(received.rfind("<14>", 0), 0u) << received;
  EXPECT_NE(received.find(" burolink[" + std::to_string(child) + "]: " + text), std::string::npos)
      << received;
}

}  // namespace
}  // namespace burolink
