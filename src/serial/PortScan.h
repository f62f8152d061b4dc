#pragma once
// The serial ports of this machine, found from the folders the kernel and
// udev keep, without opening any device: an open could reset a modem, and
// the system console must never be touched.
#include <string>
#include <vector>

#include "serial/SerialSettings.h"

namespace burolink {

// Where the scan looks; a test points each at a folder of its own.
struct PortScanFolders {
  std::string byId = "/dev/serial/by-id";
  std::string ttyClass = "/sys/class/tty";
  std::string devices = "/dev";
  std::string processes = "/proc";
  std::vector<std::string> lockDirs = SerialSettings{}.lockDirs;
  std::string consoleList = SerialSettings{}.consoleList;
};

struct FoundPort {
  std::string path;    // a link of the by-id folder, or the device itself
  std::string target;  // the device a by-id link leads to; empty for a device
  std::string driver;  // the kernel's driver, when the tty class names one
  bool console = false;
  long lockHolder = 0;  // the process of its UUCP lock; 0 none, -1 a lock naming none
  bool holderAlive = false;
  std::string holderName;  // the holder's command name
};

// The by-id links first, in name order, then every other real serial
// device: a tty of the class folder with a device behind it, less the
// placeholders of serial ports with no UART (type 0).
std::vector<FoundPort> findSerialPorts(const PortScanFolders& folders);

}  // namespace burolink
