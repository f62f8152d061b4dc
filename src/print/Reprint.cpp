/*
 * Picks the report a caller may print again, sends it to the printer and words a failure for the
 * user. The name reportToReprint finds goes to reprintReport, which opens that file and passes it
 * to the PostScript job or to printText. Results travel as one int, 0 for success. The failure
 * text also draws on what the printer recorded last, so it must be built before that printer is
 * used again.
 */
#include "print/Reprint.h"

#include "system/Files.h"
#include "print/PostScript.h"
#include "print/ReportFiles.h"

namespace burolink {

namespace {

int printText(Printer& printer, files::InputFile& input) {
  int result = printer.openJob();
  if (result != 0) return result;
  // A failed write returns false to stop the reading, so readFailed counts only once both printer
  // results are 0.
  bool readFailed = !input.readEach([&](const char* data, std::size_t length) {
    result = printer.write(data, length);
    return result == 0;
  });
  if (result == 0) result = printer.write("\f", 1);
  // Closed even after a failed write, since the job is open. With a command as printer its exit
  // status arrives only here: status 3 gives a device fault although every write returned 0.
  int closed = printer.closeJob();
  if (result != 0) return result;
  if (closed != 0) return closed;
  return readFailed ? printererror::ioError : 0;
}

// The failure in general words; a command is no device with its faults.
std::string printerProblem(int error, bool command) {
  switch (error) {
    case printererror::timeout:
      return command ? "the print command did not take the job" : "the printer is not responding";
    case printererror::deviceFault:
      return command ? "the print command failed" : "the printer reports a device fault";
    case printererror::outOfPaper: return "the printer is out of paper";
    case printererror::ioError: return "the printer failed with an I/O error";
    case printererror::diskFull: return "the printer file's disk is full";
    case printererror::permissionDenied: return "the printer cannot be opened: permission denied";
    case printererror::pathAccess: return "the printer target is not a device, FIFO or file";
    case printererror::pathNotFound: return "the folder of the printer file does not exist";
    case printererror::commandNotFound:
      return "the printer command cannot be found (check BUROLINK_LPT1 and the PATH)";
    default: return "printer error";
  }
}

}  // namespace

std::string reprintFailureText(const Printer& printer, int result) {
  PrinterFailure failure = printer.lastFailure();
  // An empty paper tray on the default device reads "the printer is out of paper (error 27): LPT1
  // = /dev/lp0 (BUROLINK_LPT1 is unset): the printer is out of paper", with no fix, as no setting
  // helps.
  std::string text = printerProblem(result, failure.command) + " (error " + std::to_string(result) + ")";
  if (!failure.printer.empty()) text += ": " + failure.printer;
  if (!failure.reason.empty()) text += ": " + failure.reason;
  if (!failure.fix.empty()) text += "; " + failure.fix;
  return text;
}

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
  // Opened before the printer is touched, so an unreadable report starts no job.
  int opened = input.openExact(directory, name);
  if (opened != 0) return opened;
  if (postScript) return printReportPostScript(printer, clock, input);
  return printText(printer, input);
}

}  // namespace burolink
