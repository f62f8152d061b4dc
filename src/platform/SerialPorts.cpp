#include "platform/SerialPorts.h"

#include "platform/NetworkAddress.h"

namespace burolink {

SerialPorts::SerialPorts() : SerialPorts(serialSettingsFromEnvironment()) {}

SerialPorts::SerialPorts(const SerialSettings& settings)
    : settings_(settings), local_(settings), network_(settings), current_(&local_) {}

bool SerialPorts::isNetworkPort(int port) const {
  return isNetworkSetting(portSetting(settings_, port));
}

std::string SerialPorts::deviceOf(int port) const {
  return isNetworkPort(port) ? network_.deviceOf(port) : local_.deviceOf(port);
}

int SerialPorts::openPort(int port, const LineFormat& format) {
  // Only one port is ever open: the one before is closed whichever it was.
  current_->closePort();
  current_ = isNetworkPort(port) ? static_cast<SerialDriver*>(&network_) : &local_;
  return current_->openPort(port, format);
}

}  // namespace burolink
