/*
 * Lists serial ports by reading directories, links and small text files only. findSerialPorts
 * loads the console names, walks the by-id links and remembers the device names they reach, then
 * walks the tty class and skips those names. Both walks pass through describe, which fills in
 * driver, console flag and lock holder. The links must come first, or a linked device would be
 * listed a second time under its plain path.
 */
#include "serial/PortScan.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "serial/SerialLock.h"

namespace burolink {

namespace {

// Names come in the order readdir gives them, so callers sort. A folder that cannot be opened
// counts as empty.
std::vector<std::string> entriesOf(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

// ttyS2 before ttyS10: the digits at the end compare as numbers.
bool naturalLess(const std::string& a, const std::string& b) {
  auto split = [](const std::string& name) {
    std::size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
    std::string number = name.substr(digits);
    // A name without trailing digits gets -1 and sorts before its numbered siblings: tty is (tty,
    // -1), tty0 is (tty, 0). More than nine digits are capped, so stol cannot overflow and throw.
    return std::make_pair(name.substr(0, digits), number.size() > 9 ? 999999999L : number.empty() ? -1L : std::stol(number));
  };
  return split(a) < split(b);
}

std::string firstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

std::string linkTarget(const std::string& path) {
  char buffer[4096];
  ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
  // readlink writes no terminating zero, so the string is built from the returned length. Anything
  // that is not a readable link gives an empty string.
  return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

bool present(const std::string& path) {
  struct stat info {};
  // lstat does not follow links, so a dangling link still counts as present.
  return ::lstat(path.c_str(), &info) == 0;
}

std::string baseName(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A tty of the class folder that is a serial port: a device is behind it,
// and a serial core port says it has a UART.
bool realSerialPort(const std::string& classEntry) {
  if (!present(classEntry + "/device")) return false;
  std::string type = classEntry + "/type";
  // Drivers outside the serial core have no type file; its absence therefore counts as a real
  // port.
  return !present(type) || firstLine(type) != "0";
}

// The first folder with a lock file for the device decides; later ones are not looked at. An owner
// of -1 is recorded too, but with no process to look up holderAlive stays false.
void noteLock(const PortScanFolders& folders, const std::string& device, FoundPort& port) {
  std::string name = lockNameOf(device);
  for (const std::string& dir : folders.lockDirs) {
    long owner = lockFileOwner(dir + "/" + name);
    if (owner == 0) continue;
    port.lockHolder = owner;
    if (owner > 0) {
      std::string process = folders.processes + "/" + std::to_string(owner);
      port.holderAlive = present(process);
      port.holderName = port.holderAlive ? firstLine(process + "/comm") : std::string();
    }
    return;
  }
}

void describe(const PortScanFolders& folders, const std::set<std::string>& consoles, const std::string& device,
              FoundPort& port) {
  std::string name = baseName(device);
  std::string driverLink = linkTarget(folders.ttyClass + "/" + name + "/device/driver");
  port.driver = driverLink.empty() ? std::string() : baseName(driverLink);
  port.console = consoles.count(name) != 0;
  noteLock(folders, device, port);
}

}  // namespace

std::vector<FoundPort> findSerialPorts(const PortScanFolders& folders) {
  std::set<std::string> consoles;
  std::istringstream consoleNames(firstLine(folders.consoleList));
  for (std::string name; consoleNames >> name;) consoles.insert(name);

  std::vector<FoundPort> ports;
  std::set<std::string> reached;  // devices a by-id link leads to
  std::vector<std::string> links = entriesOf(folders.byId);
  std::sort(links.begin(), links.end());
  for (const std::string& name : links) {
    FoundPort port;
    port.path = folders.byId + "/" + name;
    std::string target = linkTarget(port.path);
    // An entry that is not a link has no target and is left out.
    if (target.empty()) continue;
    namespace fs = std::filesystem;
    // A relative target counts from the by-id folder: ../../ttyACM0 under /dev/serial/by-id
    // becomes /dev/ttyACM0. The normalising works on the text alone and follows no further link.
    fs::path resolved = fs::path(target).is_absolute() ? fs::path(target) : fs::path(folders.byId) / target;
    port.target = resolved.lexically_normal().string();
    reached.insert(baseName(port.target));
    describe(folders, consoles, port.target, port);
    ports.push_back(port);
  }

  std::vector<std::string> ttys = entriesOf(folders.ttyClass);
  std::sort(ttys.begin(), ttys.end(), naturalLess);
  for (const std::string& name : ttys) {
    std::string device = folders.devices + "/" + name;
    if (reached.count(name) || !realSerialPort(folders.ttyClass + "/" + name) || !present(device)) continue;
    FoundPort port;
    port.path = device;
    describe(folders, consoles, device, port);
    ports.push_back(port);
  }
  return ports;
}

}  // namespace burolink
