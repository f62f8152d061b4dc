#pragma once
// Recognises the system console, which the serial driver must never open:
// changing its line settings or writing modem commands to it breaks it.
#include <sys/types.h>

#include <string>

namespace burolink {

// True when the character device at resolvedPath (its real path) with device
// number rdev is /dev/console or one of the devices named in consoleListFile
// (normally /sys/class/tty/console/active, e.g. "tty0 ttyS0").
bool isSystemConsole(const std::string& resolvedPath, dev_t rdev, const std::string& consoleListFile);

}  // namespace burolink
