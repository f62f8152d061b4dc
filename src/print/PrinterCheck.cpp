#include "print/PrinterCheck.h"
// Placeholder bodies.
int checkPrinter(App&) { return 1; }
void printerErrorDialog(App&, int) {}
