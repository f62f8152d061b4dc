/*
 * Turns the ports found by the scan into text, one line each in the order given, as in "path ->
 * target (driver): note; note". Parts that are empty are left out together with their punctuation.
 */
#include "shell/ListPorts.h"

#include <cstdio>

namespace burolink {

namespace {

// Formatted, so that each text stays whole in the program's data.
std::string holderText(const FoundPort& port) {
  char text[160];
  // The lock holder is 0 for no lock, negative for a lock without a process number, and otherwise
  // the process number.
  if (port.lockHolder == 0) return {};
  if (port.lockHolder < 0) {
    std::snprintf(text, sizeof text, "%s", "a lock file that names no process");
  } else if (!port.holderAlive) {
    std::snprintf(text, sizeof text, "a stale lock of process %ld, which has ended", port.lockHolder);
  } else if (port.holderName.empty()) {
    std::snprintf(text, sizeof text, "in use by process %ld", port.lockHolder);
  } else {
    // The name is cut to 64 characters: with a 19-digit process number the text takes 104, well
    // within the 160.
    std::snprintf(text, sizeof text, "in use by process %ld (%.64s)", port.lockHolder, port.holderName.c_str());
  }
  return text;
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
