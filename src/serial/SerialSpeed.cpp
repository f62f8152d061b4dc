/*
 * Sets and reads line speeds as plain numbers through the kernel's termios2 calls, leaving the
 * other line settings as they were read.
 */
#include "serial/SerialSpeed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace burolink {

int setArbitrarySpeed(int fd, long speed) {
  struct termios2 settings {};
  if (::ioctl(fd, TCGETS2, &settings) != 0) return errno;
  // The speed codes are multi-bit fields, so old bits left standing would mix with BOTHER.
  settings.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  settings.c_ispeed = static_cast<speed_t>(speed);
  settings.c_ospeed = static_cast<speed_t>(speed);
  if (::ioctl(fd, TCSETS2, &settings) != 0) return errno;
  return 0;
}

long deviceSpeed(int fd) {
  struct termios2 settings {};
  if (::ioctl(fd, TCGETS2, &settings) != 0) return 0;
  return static_cast<long>(settings.c_ospeed);
}

}  // namespace burolink
