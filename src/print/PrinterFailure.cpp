#include "print/PrinterFailure.h"

#include "platform/Platform.h"

namespace burolink {

std::string printerFailureText(const Printer& printer, int errorNumber) {
  PrinterFailure failure = printer.lastFailure();
  const std::string number = "error " + std::to_string(errorNumber);
  std::string text = failure.printer.empty() ? "" : failure.printer + ": ";
  text += failure.reason.empty() ? number : failure.reason + " (" + number + ")";
  if (!failure.fix.empty()) text += "; " + failure.fix;
  return text;
}

}  // namespace burolink
