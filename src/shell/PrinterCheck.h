#pragma once
// The printer's test before a request and its fault box, on the screen.
#include "print/PrinterFailure.h"

namespace burolink {

struct App;

// The printer test before a request: 1 when the printer took the test bytes,
// 0 when the user chose to go on without it.
int checkPrinter(App& app);
// The box for one printer fault. 1: the user wants the printer tried again;
// 0: the user pressed ESC twice to go on without it.
int printerErrorDialog(App& app, int errorNumber);

}  // namespace burolink
