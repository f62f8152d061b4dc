#pragma once
// Printing "Credit.rpt" again, as the configuration says, without a call.
#include <string>

#include "platform/Platform.h"

namespace burolink {

// The PostScript job, or the text straight to the printer with a closing
// form feed. 0, a printer error number, or the file's errno value.
int reprintReport(Printer& printer, Clock& clock, const std::string& directory, bool postScript);
// Why the reprint failed, for standard error: the printer named with the
// system's reason, the number and the fix.
std::string reprintFailureText(const Printer& printer, int result);

}  // namespace burolink
