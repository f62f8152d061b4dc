#pragma once
// The command line of burosim: where to put the device link, and the faults
// and reports of the simulated modem and bureaus.
#include <string>
#include <vector>

#include "Sim.h"

namespace burolink {

struct BurosimOptions {
  std::string link;     // --link PATH: the symlink to the pseudo-terminal
  bool once = false;    // --once: end after one call
  std::string logFile;  // --log FILE: every byte the program sent
  bool help = false;
  bool version = false;  // --version: the version, as burolink --version
};

// 0 when the arguments are good; 2 with a message in `error` otherwise.
int parseBurosimOptions(const std::vector<std::string>& args, BurosimOptions& options,
                        SimWorld& world, std::string& error);
std::string burosimUsage();

}  // namespace burolink
