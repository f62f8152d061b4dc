/*
 * Prints the stored report again, either through the PostScript conversion or by copying its bytes
 * unchanged to the printer.
 */
#include "print/Reprint.h"

#include "platform/Files.h"
#include "print/PostScript.h"
#include "print/ReportFiles.h"

namespace burolink {

namespace {

int printText(Printer& printer, const std::string& directory) {
  files::InputFile input;
  int opened = input.open(directory, reportFileName);
  if (opened != 0) return opened;
  int result = printer.openJob();
  if (result != 0) return result;
  bool readFailed = !input.readEach([&](const char* data, std::size_t length) {
    result = printer.write(data, length);
    return result == 0;
  });
  // The form feed also follows a file that was read only in part, so the page still comes out;
  // after a write error it is left out.
  if (result == 0) result = printer.write("\f", 1);
  // Once opened, the job is closed on every path.
  int closed = printer.closeJob();
  if (result != 0) return result;
  if (closed != 0) return closed;
  return readFailed ? printererror::ioError : 0;
}

}  // namespace

int reprintReport(Printer& printer, Clock& clock, const std::string& directory, bool postScript) {
  if (postScript) return printReportPostScript(printer, clock, directory);
  return printText(printer, directory);
}

}  // namespace burolink
