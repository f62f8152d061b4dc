#pragma once

namespace burolink {

// Line speeds outside the standard table go through the kernel's
// arbitrary-rate interface, which cannot share a file with <termios.h>.

// Sets both directions to speed bit/s; 0 on success, else the errno.
int setArbitrarySpeed(int fd, long speed);

// The output speed the device reports in bit/s, 0 when it cannot be read.
long deviceSpeed(int fd);

}  // namespace burolink
