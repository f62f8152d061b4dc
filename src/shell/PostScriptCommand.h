#pragma once
// burolink --postscript: the PostScript job of a report, on standard output.
#include <string>

namespace burolink {

// `file` as the shell named it, or the data folder's report when empty; the
// exit status.
int writePostScript(const std::string& folder, const std::string& file);

}  // namespace burolink
