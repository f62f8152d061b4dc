#include "system/CoreDumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace burolink {

bool forbidCoreDumps() {
  // Non-dumpable also shuts out ptrace and /proc/PID/mem for the same user;
  // the zero limit covers a core_pattern that would still write one.
  bool undumpable = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
  rlimit none{0, 0};
  bool noCore = setrlimit(RLIMIT_CORE, &none) == 0;
  return undumpable && noCore;
}

}  // namespace burolink
