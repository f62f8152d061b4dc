#pragma once
// The printer's test before a request and its fault box, on the screen.
#include "print/PrinterFailure.h"

namespace burolink {

struct App;

// The printer test before a request: true when the printer took the test
// bytes, false when the user chose to go on without it.
bool checkPrinter(App& app);
// What the user said in the box of a printer fault: any key but ESC, try
// the printer again; ESC, go on without it (once the warning is read).
enum class PrinterChoice { tryAgain, goOnWithout };
PrinterChoice printerErrorDialog(App& app, int errorNumber);

}  // namespace burolink
