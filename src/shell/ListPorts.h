#pragma once
// burolink --list-ports: the serial ports present, as an administrator sets
// BUROLINK_COMn from them.
#include <string>
#include <vector>

#include "serial/PortScan.h"

namespace burolink {

// One line a port: the by-id links with the devices they lead to, then the
// other devices, each with its driver and who holds it.
std::string portListing(const std::vector<FoundPort>& ports);

}  // namespace burolink
