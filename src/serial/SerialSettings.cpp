/*
 * Fills the port settings from the environment over the built-in defaults, and splits a port's
 * setting into the lines of its pool.
 */
#include "serial/SerialSettings.h"

#include "system/Settings.h"

namespace burolink {

const std::string& portSetting(const SerialSettings& settings, int port) {
  // Static because the function returns a reference, which must outlive the call.
  static const std::string noPort;
  if (port < 1 || port > static_cast<int>(settings.devices.size())) return noPort;
  return settings.devices[static_cast<std::size_t>(port - 1)];
}

std::vector<std::string> linesOf(const std::string& setting) {
  if (setting.find(',') == std::string::npos) return {setting};
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = setting.find(',', start);
    std::string piece = setting.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::size_t first = piece.find_first_not_of(" \t");
    // A piece of blanks only is skipped: "a, ,b" gives "a" and "b".
    if (first != std::string::npos) lines.push_back(piece.substr(first, piece.find_last_not_of(" \t") - first + 1));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // Commas and blanks alone come back whole as one line, so the result is never empty and every
  // port has a first line.
  if (lines.empty()) lines.push_back(setting);
  return lines;
}

SerialSettings serialSettingsFromEnvironment() {
  // Spelled out whole, so that a search for a setting's name finds where it is read.
  static const char* const names[4] = {"BUROLINK_COM1", "BUROLINK_COM2", "BUROLINK_COM3", "BUROLINK_COM4"};
  SerialSettings settings;
  for (int port = 1; port <= 4; ++port) {
    const char* value = setting(names[port - 1]);
    // An empty variable counts as unset and leaves the default device.
    if (value && *value) settings.devices[port - 1] = value;
  }
  return settings;
}

}  // namespace burolink
