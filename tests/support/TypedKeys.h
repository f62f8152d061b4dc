#pragma once
// Keys as a send held by the far end sees them: a pipe wakes its wait, and
// ESC counts once the test has typed it. Nothing is ever taken from them.
#include <poll.h>
#include <unistd.h>

#include <atomic>

#include "terminal/KeyWatch.h"

namespace burolink {

struct TypedKeys : KeyWatch {
  int fds[2] = {-1, -1};
  std::atomic<bool> escape{false};

  TypedKeys() {
    if (pipe(fds) != 0) fds[0] = fds[1] = -1;
  }
  ~TypedKeys() override {
    for (int fd : fds)
      if (fd >= 0) close(fd);
  }
  TypedKeys(const TypedKeys&) = delete;
  TypedKeys& operator=(const TypedKeys&) = delete;

  int waitHandle() const override { return fds[0]; }
  long long msUntilDeadline() const override { return -1; }
  void noteWaitResult(bool) override {}
  bool escapeWaiting() override { return escape; }
  // From another thread, while the send waits.
  void typeEscapeAfter(int milliseconds) {
    poll(nullptr, 0, milliseconds);
    escape = true;
    ssize_t ignored = write(fds[1], "\x1b", 1);
    (void)ignored;
  }
  // What the call's own wait does with it.
  void takeEscape() {
    escape = false;
    char key = 0;
    ssize_t ignored = read(fds[0], &key, 1);
    (void)ignored;
  }
};

}  // namespace burolink
