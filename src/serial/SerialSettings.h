#pragma once
// What each serial port is: BUROLINK_COM1 ... BUROLINK_COM4 name a device
// path, a network address (rfc2217://HOST:PORT, tcp://HOST:PORT) or "none";
// several of them, separated by commas, make the port a pool of lines.
#include <array>
#include <string>
#include <vector>

namespace burolink {

// Where the driver finds its devices, the console list and the lock
// directories; the default constructor fills it from the environment.
struct SerialSettings {
  std::array<std::string, 4> devices{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};
  std::string consoleList = "/sys/class/tty/console/active";
  std::vector<std::string> lockDirs{"/run/lock", "/var/lock"};
  int sendLimitMs = 10000;  // longest wait for room to send or for an XON
  // How long a reading of the carrier line stays good: a loop asks on every
  // pass, the device only this often.
  int carrierRecheckMs = 10;
  // A port on another machine: the longest wait for the name and the
  // connection, and for the server to take the COM port option.
  int connectLimitMs = 3000;
  int answerLimitMs = 1500;
};

// What COM`port` is set to; empty for a number that is none of COM1 to COM4.
const std::string& portSetting(const SerialSettings& settings, int port);

// The lines of a port's setting, in the order a call tries them: the
// pieces between commas, blanks around them and empty ones left out. A
// setting without a comma is its own single line, as it stands.
std::vector<std::string> linesOf(const std::string& setting);

// The settings with BUROLINK_COM1 ... BUROLINK_COM4 applied.
SerialSettings serialSettingsFromEnvironment();

}  // namespace burolink
