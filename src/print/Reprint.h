#pragma once
// Printing the caller's last report again, as the configuration says,
// without a call.
#include <string>

#include "platform/Platform.h"

namespace burolink {

// The report a reprint of the caller's reads, as its name in the folder: the
// login's own "Credit-LOGIN.rpt", else "Credit.rpt" when the caller wrote it
// (a folder kept from before each login had its own). Empty when the caller
// has none, with `problem` saying so for the user.
std::string reportToReprint(const std::string& directory, std::string& problem);

// The PostScript job, or the text straight to the printer with a closing
// form feed. 0, a printer error number, or the file's errno value.
int reprintReport(Printer& printer, Clock& clock, const std::string& directory,
                  const std::string& name, bool postScript);
// Why the reprint failed, for standard error: the printer named with the
// system's reason, the number and the fix.
std::string reprintFailureText(const Printer& printer, int result);

}  // namespace burolink
