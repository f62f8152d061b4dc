#include "bureau/ReportOutputs.h"

#include "config/ConfigRecord.h"
#include "platform/ShutdownHooks.h"
#include "shell/App.h"
#include "ui/Primitives.h"

namespace burolink {

namespace {

constexpr std::size_t blockSize = 4096;
constexpr int printerTroubleBit = 1;
constexpr int fileTroubleBit = 2;
constexpr unsigned char bel = 7;
constexpr unsigned char lineFeed = 10;

void flushFile(ReportOutputs& out) {
  if (out.fileBuffer.empty()) return;
  if (out.fileError == 0 && out.file.isOpen()) {
    int result = out.file.write(out.fileBuffer);
    if (result != 0) out.fileError = result;
  }
  out.fileBuffer.clear();
}

// A termination signal in the middle of a capture: what is gathered in
// memory still reaches "Credit.rpt". The printer is left out, as a printer
// that stopped taking bytes would hold the exit.
void flushOnShutdown(void* context) {
  auto& out = *static_cast<ReportOutputs*>(context);
  flushFile(out);
  out.file.close();
}

void fileBytes(ReportOutputs& out, const char* data, std::size_t length) {
  if (out.fileError != 0 || !out.file.isOpen()) return;
  out.fileBuffer.append(data, length);
  if (out.fileBuffer.size() >= blockSize) flushFile(out);
}

int createReportFile(App& app, ReportOutputs& out) {
  files::removeAll(app.io.directory, reportFileName);
  int result = out.file.create(app.io.directory, reportFileName);
  if (result != 0) out.fileError = result;
  return result;
}

// The printer gave up: what it should have printed goes into "Credit.rpt",
// and from here on the file takes the printer's part.
void printerFailed(App& app, ReportOutputs& out, int errorNumber) {
  out.printerError = errorNumber;
  if (out.printerJobOpen) app.io.printer.closeJob();
  out.printerJobOpen = false;
  if (!out.fileRoute && createReportFile(app, out) == 0) {
    out.fileRoute = true;
    out.fileRouteByCaptureOnly = false;
    out.printerFellBack = true;
    int result = out.file.write(out.printerCopy);
    if (result != 0) out.fileError = result;
  }
  std::string().swap(out.printerCopy);
  out.printerSent = 0;
}

void flushPrinter(App& app, ReportOutputs& out) {
  if (out.printerError != 0 || out.printerSent >= out.printerCopy.size()) return;
  int result = app.io.printer.write(out.printerCopy.data() + out.printerSent,
                                    out.printerCopy.size() - out.printerSent);
  if (result != 0) {
    printerFailed(app, out, result);
    return;
  }
  out.printerSent = out.printerCopy.size();
}

void printerBytes(App& app, ReportOutputs& out, const char* data, std::size_t length) {
  if (!out.printerRoute) return;
  if (out.printerError != 0) {
    if (out.printerFellBack) fileBytes(out, data, length);
    return;
  }
  out.printerCopy.append(data, length);
  if (out.printerCopy.size() - out.printerSent >= blockSize) flushPrinter(app, out);
}

void flushAll(App& app, ReportOutputs& out) {
  flushFile(out);
  flushPrinter(app, out);
}

void closePrinterJob(App& app, ReportOutputs& out) {
  if (!out.printerJobOpen) return;
  out.printerJobOpen = false;
  int result = app.io.printer.closeJob();
  if (result != 0) printerFailed(app, out, result);
}

void closeFile(ReportOutputs& out) {
  flushFile(out);
  int result = out.file.close();
  if (result != 0 && out.fileError == 0) out.fileError = result;
}

// A trouble the caller has not been told about yet.
OutputTrouble newTrouble(ReportOutputs& out) {
  if (out.fileError != 0 && !(out.troublesTold & fileTroubleBit)) {
    // "kept in Credit.rpt" would no longer be true
    out.troublesTold |= fileTroubleBit | printerTroubleBit;
    return OutputTrouble::fileFailed;
  }
  if (out.printerError != 0 && !(out.troublesTold & printerTroubleBit)) {
    out.troublesTold |= printerTroubleBit;
    return OutputTrouble::printerFailed;
  }
  return OutputTrouble::none;
}

OutputTrouble worstTrouble(const ReportOutputs& out) {
  if (out.fileError != 0) return OutputTrouble::fileFailed;
  if (out.printerError != 0) return OutputTrouble::printerFailed;
  return OutputTrouble::none;
}

void resetOutputs(ReportOutputs& out, Bureau bureau) {
  out.file.close();
  out.bureau = bureau;
  out.fileRoute = out.printerRoute = out.fileRouteByCaptureOnly = false;
  out.fileError = out.printerError = 0;
  out.printerCopy.clear();
  out.printerFellBack = false;
  out.fileBuffer.clear();
  out.printerSent = 0;
  out.printerJobOpen = false;
  out.troublesTold = 0;
}

// Rounds halves to the even neighbour, as the header centring asks.
int roundHalfEven(int twice) {
  int half = twice / 2;
  if (twice % 2 == 0) return half;
  int lower = twice < 0 ? half - 1 : half;
  return lower % 2 == 0 ? lower : lower + 1;
}

std::string centredLine(const std::string& text) {
  int blanks = roundHalfEven(80 - static_cast<int>(text.size()));  // 40 - length / 2
  return repeatChar(blanks, ' ') + text + "\r\n";
}

}  // namespace

void saveInquiry(App& app, const std::string& inquiry) {
  if (app.vars.debugMode != YES) return;
  files::removeAll(app.io.directory, inquiryFileName);
  files::OutputFile file;
  if (file.create(app.io.directory, inquiryFileName) != 0) return;
  file.write(inquiry);
  file.close();
}

ReportOutputs::~ReportOutputs() { shutdownhooks::remove(this); }

void openReportOutputs(App& app, const ConfigRecord& config, Bureau bureau, ReportOutputs& out) {
  resetOutputs(out, bureau);
  shutdownhooks::add(flushOnShutdown, &out);
  bool debug = app.vars.debugMode == YES;
  bool postScript = config.postScriptPrinter == YES;
  bool capture = app.vars.captureToFile == 1;
  out.fileRoute = debug || postScript || capture;
  out.printerRoute = !postScript && !capture;
  out.fileRouteByCaptureOnly = out.fileRoute && !debug && !postScript;
  if (out.fileRoute) {
    out.fileBuffer.reserve(2 * blockSize);
    createReportFile(app, out);
  }
  if (out.printerRoute) {
    int result = app.io.printer.openJob();
    if (result == 0) {
      out.printerJobOpen = true;
    } else {
      printerFailed(app, out, result);
    }
  }
}

void writeHeaderBeforeInquiry(App& app, ReportOutputs& out) {
  switch (out.bureau) {
    case Bureau::equifax:
      writeReportHeaderToFile(app, out);
      break;
    case Bureau::transUnion:
      if (out.printerRoute) {
        writeReportHeaderToPrinter(app, out);
      } else {
        writeReportHeaderToFile(app, out);
      }
      break;
    case Bureau::trw:
      break;
  }
}

void writeHeaderAfterInquiry(App& app, ReportOutputs& out) {
  switch (out.bureau) {
    case Bureau::equifax:
      writeReportHeaderToPrinter(app, out);
      break;
    case Bureau::trw:
      if (out.printerRoute) {
        writeReportHeaderToPrinter(app, out);
      } else {
        writeReportHeaderToFile(app, out);
      }
      break;
    case Bureau::transUnion:
      break;
  }
}

void writeReportHeaderToFile(App& app, ReportOutputs& out) {
  // A file that took over from a printer gets the printer's header instead.
  if (!out.fileRoute || out.printerFellBack) return;
  std::string header = reportHeader(app);
  fileBytes(out, header.data(), header.size());
  flushFile(out);
}

void writeReportHeaderToPrinter(App& app, ReportOutputs& out) {
  std::string header = reportHeader(app);
  printerBytes(app, out, header.data(), header.size());
  flushAll(app, out);
}

std::string reportHeader(App& app) {
  return centredLine("Credit Report For " + app.vars.organisationName) +
         centredLine("BUROLINK" + app.vars.versionText);
}

OutputTrouble writeKeptByte(App& app, ReportOutputs& out, unsigned char byte) {
  char ch = static_cast<char>(byte);
  if (out.fileRoute &&
      !(byte == bel && out.bureau == Bureau::transUnion && out.fileRouteByCaptureOnly)) {
    fileBytes(out, &ch, 1);
  }
  if (out.printerRoute && out.printerError == 0) printerBytes(app, out, &ch, 1);
  // A line is on disk and on paper once the bureau pauses after it; while
  // bytes keep coming they go out in blocks.
  if (byte == lineFeed && !app.io.serial.dataWaiting()) flushAll(app, out);
  return newTrouble(out);
}

OutputTrouble finishReportOutputs(App& app, ReportOutputs& out) {
  flushAll(app, out);
  if (out.printerRoute && out.printerError == 0 && out.printerJobOpen) {
    int result = app.io.printer.write("\f", 1);
    if (result != 0) printerFailed(app, out, result);
  }
  closeReportOutputs(app, out);
  out.troublesTold |= fileTroubleBit | printerTroubleBit;
  return worstTrouble(out);
}

void closeReportOutputs(App& app, ReportOutputs& out) {
  flushAll(app, out);
  closePrinterJob(app, out);
  closeFile(out);
  shutdownhooks::remove(&out);
}

std::string troubleMessage(OutputTrouble trouble) {
  switch (trouble) {
    case OutputTrouble::printerFailed:
      return "PRINTER FAILED - REPORT KEPT IN CREDIT.RPT";
    case OutputTrouble::fileFailed:
      return "CANNOT WRITE CREDIT.RPT - REPORT INCOMPLETE";
    case OutputTrouble::none:
      break;
  }
  return {};
}

std::string organisationNameFrom(const char* environmentValue) {
  if (!environmentValue) return {};
  std::string name = environmentValue;
  auto trim = [](std::string& text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
      text.clear();
      return;
    }
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  };
  trim(name);
  for (char& ch : name) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  if (name.size() > 28) name.resize(28);
  trim(name);
  return name;
}

}  // namespace burolink
