#pragma once
#include <string>

namespace burolink {

struct App;
class Printer;

// A printer's failure as the operator reads it: which printer (its setting,
// or the default device tried when the setting is unset), the system's
// reason, the number and the fix.
std::string printerFailureText(const Printer& printer, int errorNumber);

// The printer test before a request: 1 when the printer took the test bytes,
// 0 when the user chose to go on without it.
int checkPrinter(App& app);
// The box for one printer fault. 1: the user wants the printer tried again;
// 0: the user pressed ESC twice to go on without it.
int printerErrorDialog(App& app, int errorNumber);

}  // namespace burolink
