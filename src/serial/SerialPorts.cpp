/*
 * Cuts each port's setting into lines and builds one pair of drivers, local and network, for each
 * rank of lines, so that a driver only ever sees one line per port. Opening looks up the line
 * chosen for the port, picks the driver by the kind of its setting and keeps it in current_, where
 * the forwarding calls go. A new choice of line therefore counts from the next open.
 */
#include "serial/SerialPorts.h"

#include <algorithm>

#include "serial/NetworkAddress.h"

namespace burolink {

SerialPorts::SerialPorts() : SerialPorts(serialSettingsFromEnvironment()) {}

SerialPorts::SerialPorts(const SerialSettings& settings) {
  std::size_t most = 1;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    lines_[i] = linesOf(settings.devices[i]);
    most = std::max(most, lines_[i].size());
  }
  // With two lines on the first port and one on the others, most is 2: the second pair gets the
  // first port's second line and "none" for the other three.
  for (std::size_t rank = 0; rank < most; ++rank) {
    SerialSettings one = settings;
    // A port without a line of this rank is never opened through it.
    for (std::size_t i = 0; i < lines_.size(); ++i) one.devices[i] = rank < lines_[i].size() ? lines_[i][rank] : "none";
    ranks_.push_back(std::make_unique<LineDrivers>(one));
  }
  // Set before any open, so the forwarding calls never meet a null pointer.
  current_ = &ranks_.front()->local;
}

namespace {

bool validPort(int port) { return port >= 1 && port <= 4; }

}  // namespace

// Both numbers count from 1 and index unchecked: the caller must have validated the port, and
// chooseLine keeps the line in range.
SerialDriver& SerialPorts::driverOf(int port, int line) {
  std::size_t rank = static_cast<std::size_t>(line - 1);
  LineDrivers& drivers = *ranks_[rank];
  const std::string& setting = lines_[static_cast<std::size_t>(port - 1)][rank];
  return isNetworkSetting(setting) ? static_cast<SerialDriver&>(drivers.network) : drivers.local;
}

int SerialPorts::openPort(int port, const LineFormat& format) {
  // Only one port is ever open: the one before is closed whichever it was.
  current_->closePort();
  // A number outside 1 to 4 has no entry in chosen_, so the first local driver takes the call and
  // its result is returned.
  current_ = validPort(port) ? &driverOf(port, chosen_[static_cast<std::size_t>(port - 1)]) : &ranks_.front()->local;
  return current_->openPort(port, format);
}

int SerialPorts::lineCount(int port) const {
  return validPort(port) ? static_cast<int>(lines_[static_cast<std::size_t>(port - 1)].size()) : 1;
}

// A choice out of range is ignored and the earlier one stays.
void SerialPorts::chooseLine(int port, int line) {
  if (validPort(port) && line >= 1 && line <= lineCount(port)) chosen_[static_cast<std::size_t>(port - 1)] = line;
}

std::string SerialPorts::deviceOfLine(int port, int line) const {
  if (!validPort(port) || line < 1 || line > lineCount(port)) return {};
  const LineDrivers& drivers = *ranks_[static_cast<std::size_t>(line - 1)];
  const std::string& setting = lines_[static_cast<std::size_t>(port - 1)][static_cast<std::size_t>(line - 1)];
  return isNetworkSetting(setting) ? drivers.network.deviceOf(port) : drivers.local.deviceOf(port);
}

std::string SerialPorts::deviceOf(int port) const {
  std::string all;
  for (int line = 1; line <= lineCount(port); ++line) all += (line > 1 ? "," : "") + deviceOfLine(port, line);
  return all;
}

// Sums every driver of every rank, not just current_, so changing lines hides no other driver's
// count.
long SerialPorts::bytesLost() const {
  long lost = 0;
  for (const auto& drivers : ranks_) lost += drivers->local.bytesLost() + drivers->network.bytesLost();
  return lost;
}

void SerialPorts::setSystemLog(SystemLog* log) {
  for (auto& drivers : ranks_) drivers->network.setSystemLog(log);
}

void SerialPorts::watchKeys(KeyWatch* keys) {
  for (auto& drivers : ranks_) {
    drivers->local.watchKeys(keys);
    drivers->network.watchKeys(keys);
  }
}

}  // namespace burolink
