#pragma once
// burolink --settings: every setting in force and where it came from. It
// reads no configuration file of the program: the sign-on codes are never in
// what it prints.
#include <string>

namespace burolink {

// The report for the settings files read at start (loadStandardSettings) and
// the environment; `directoryOption` is --dir, empty when not given.
std::string settingsReport(const std::string& directoryOption);

}  // namespace burolink
