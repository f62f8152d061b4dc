#include "print/Reprint.h"

#include "platform/Files.h"
#include "print/PostScript.h"
#include "print/ReportFiles.h"

namespace burolink {

namespace {

int printText(Printer& printer, files::InputFile& input) {
  int result = printer.openJob();
  if (result != 0) return result;
  bool readFailed = !input.readEach([&](const char* data, std::size_t length) {
    result = printer.write(data, length);
    return result == 0;
  });
  if (result == 0) result = printer.write("\f", 1);
  int closed = printer.closeJob();
  if (result != 0) return result;
  if (closed != 0) return closed;
  return readFailed ? printererror::ioError : 0;
}

}  // namespace

std::string reportToReprint(const std::string& directory, std::string& problem) {
  problem.clear();
  std::string own = loginReportFileName(files::fileLogin());
  if (files::isOwnFile(directory, own)) return own;
  std::string folders = files::findName(directory, reportFileName);
  if (!folders.empty() && files::isOwnFile(directory, folders)) return folders;
  problem = files::pathIn(directory, own) + ": no report to print";
  // A colleague's report is never printed in the caller's place.
  if (!folders.empty()) {
    problem += " (" + files::pathIn(directory, folders) + " is " + files::ownerOf(directory, folders) +
               "'s)";
  }
  return {};
}

int reprintReport(Printer& printer, Clock& clock, const std::string& directory,
                  const std::string& name, bool postScript) {
  files::InputFile input;
  int opened = input.openExact(directory, name);
  if (opened != 0) return opened;
  if (postScript) return printReportPostScript(printer, clock, input);
  return printText(printer, input);
}

}  // namespace burolink
