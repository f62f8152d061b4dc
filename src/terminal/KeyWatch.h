#pragma once
// What a send held by the far end watches besides the line: the user's keys,
// so that ESC is answered at once instead of after the send's bound.
#include <poll.h>

namespace burolink {

class KeyWatch {
 public:
  virtual ~KeyWatch() = default;
  // The descriptor keys arrive on, -1 while none are wanted.
  virtual int waitHandle() const = 0;
  // Milliseconds until a held-back ESC must be settled, -1 when none.
  virtual long long msUntilDeadline() const = 0;
  // What the wait saw on that descriptor.
  virtual void noteWaitResult(bool inputReady) = 0;
  // True when ESC is among the keys typed; every key stays for the loop
  // that takes it, so the call ends as ESC ends it there.
  virtual bool escapeWaiting() = 0;
};

// One sleep on the line's descriptor, the keys and the signals, at most the
// given time: no CPU while nothing comes. The line's poll events, 0 when it
// was not what woke the wait.
short waitForLineOrKeys(int lineFd, short events, KeyWatch* keys, int milliseconds);

}  // namespace burolink
