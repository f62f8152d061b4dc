#pragma once
// burolink --reprint: the last report printed again, as the configuration
// says (PostScript or plain).
#include <string>

namespace burolink {

// The data folder's last report to the printer setting's printer; the exit
// status.
int reprintLastReport(const std::string& folder);

}  // namespace burolink
