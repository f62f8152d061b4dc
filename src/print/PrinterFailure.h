#pragma once
// A printer's failure in the operator's words, for whichever face shows it.
#include <string>

namespace burolink {

class Printer;

// A printer's failure as the operator reads it: which printer (its setting,
// or the default device tried when the setting is unset), the system's
// reason, the number and the fix.
std::string printerFailureText(const Printer& printer, int errorNumber);

}  // namespace burolink
