#include "shell/ListPorts.h"

namespace burolink {

namespace {

std::string holderText(const FoundPort& port) {
  if (port.lockHolder == 0) return {};
  if (port.lockHolder < 0) return "a lock file that names no process";
  std::string process = "process " + std::to_string(port.lockHolder);
  if (!port.holderAlive) return "a stale lock of " + process + ", which has ended";
  return "in use by " + process + (port.holderName.empty() ? "" : " (" + port.holderName + ")");
}

}  // namespace

std::string portListing(const std::vector<FoundPort>& ports) {
  if (ports.empty()) return "No serial ports found.\n";
  std::string listing;
  for (const FoundPort& port : ports) {
    std::string line = port.path;
    if (!port.target.empty()) line += " -> " + port.target;
    if (!port.driver.empty()) line += " (" + port.driver + ")";
    std::string notes;
    if (port.console) notes = "the system console, which the program never opens";
    std::string holder = holderText(port);
    if (!holder.empty()) notes += (notes.empty() ? "" : "; ") + holder;
    if (!notes.empty()) line += ": " + notes;
    listing += line + "\n";
  }
  return listing;
}

}  // namespace burolink
