#include "terminal/KeyWatch.h"

#include "system/Signals.h"

namespace burolink {

short waitForLineOrKeys(int lineFd, short events, KeyWatch* keys, int milliseconds) {
  pollfd fds[3];
  nfds_t count = 0;
  fds[count++] = pollfd{lineFd, events, 0};
  int keyIndex = -1;
  if (keys && keys->waitHandle() >= 0) {
    // A lone ESC becomes the key only once its delay has passed.
    long long settle = keys->msUntilDeadline();
    if (settle >= 0 && settle < milliseconds) milliseconds = static_cast<int>(settle);
    keyIndex = static_cast<int>(count);
    fds[count++] = pollfd{keys->waitHandle(), POLLIN, 0};
  }
  if (signals::wakeFd() >= 0) fds[count++] = pollfd{signals::wakeFd(), POLLIN, 0};
  int ready = ::poll(fds, count, milliseconds);
  if (keyIndex >= 0) keys->noteWaitResult(ready < 0 || fds[keyIndex].revents != 0);
  // The signals' flags stay for the idle wait; only the wake-up is used here,
  // or a resize would keep every later sleep from sleeping.
  signals::drainWake();
  return ready > 0 ? fds[0].revents : 0;
}

}  // namespace burolink
