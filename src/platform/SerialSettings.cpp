#include "platform/SerialSettings.h"

#include <cstdlib>

namespace burolink {

SerialSettings serialSettingsFromEnvironment() {
  // Spelled out whole, so that a search for a setting's name finds where it is read.
  static const char* const names[4] = {"BUROLINK_COM1", "BUROLINK_COM2", "BUROLINK_COM3", "BUROLINK_COM4"};
  SerialSettings settings;
  for (int port = 1; port <= 4; ++port) {
    const char* value = std::getenv(names[port - 1]);
    if (value && *value) settings.devices[port - 1] = value;
  }
  return settings;
}

}  // namespace burolink
