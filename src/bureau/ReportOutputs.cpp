#include "bureau/ReportOutputs.h"

#include <cstring>

#include "bureau/BureauProfile.h"
#include "config/ConfigView.h"
#include "system/ShutdownHooks.h"
#include "call/CallContext.h"
#include "text/TextHelpers.h"

namespace burolink {

namespace {

constexpr std::size_t blockSize = 4096;
constexpr int printerTroubleBit = 1;
constexpr int fileTroubleBit = 2;
constexpr unsigned char bel = 7;
constexpr unsigned char lineFeed = 10;

// Rounds halves to the even neighbour, as the header centring asks.
int roundHalfEven(int twice) {
  int half = twice / 2;
  if (twice % 2 == 0) return half;
  int lower = twice < 0 ? half - 1 : half;
  return lower % 2 == 0 ? lower : lower + 1;
}

// While bytes keep coming, writes go out in whole blocks, as a device or a
// pipe takes them best (a pipe fills page by page).
std::size_t wholeBlocks(std::size_t length) { return length / blockSize * blockSize; }

std::string centredLine(const std::string& text) {
  int blanks = roundHalfEven(80 - static_cast<int>(text.size()));  // 40 - length / 2
  return repeatChar(blanks, ' ') + text + "\r\n";
}

}  // namespace

void saveInquiry(CallContext& call, const std::string& inquiry) {
  if (!call.options.debugMode) return;
  files::CaptureFile file;
  if (file.create(call.directory, inquiryFileName) != 0) return;
  if (file.write(inquiry) == 0) file.publish(inquiryFileName, files::OtherCases::removed);
}

std::string reportHeader(const CallOptions& options) {
  return centredLine("Credit Report For " + options.organisationName) +
         centredLine("BUROLINK" + options.versionText);
}

// An unwind (a termination request, an exception) that passes an open
// capture: what came is kept as the termination signal keeps it, and the
// printer job is ended without more bytes.
ReportOutputs::~ReportOutputs() {
  if (!open_) return;
  shutdownhooks::remove(this);
  keepFile();
  if (printerJobOpen_) call_.printer.closeJob();
  printerJobOpen_ = false;
  open_ = false;
}

// A termination signal in the middle of a capture: what is gathered in
// memory still reaches "Credit.rpt", and a printout says it was cut off (the
// printer layer gives a stalled printer only a moment while the program is
// being ended).
void ReportOutputs::keepOnShutdown(void* context) {
  auto& out = *static_cast<ReportOutputs*>(context);
  out.keepFile();
  // The journal line, written after this, names where the report stayed.
  if (!out.printingDirectly()) out.call_.trace->kept = out.keptName_;
  out.markIncomplete("PROGRAM ENDED");
}

void ReportOutputs::keepFile() {
  flushFile();
  publishFile();
}

// The login's file first, then the folder's: each rename replaces a whole
// file by a whole file. Where neither could be made, a fallback's own name
// keeps the bytes.
void ReportOutputs::publishFile() {
  if (published_ || !file_.isOpen()) return;
  published_ = true;
  std::string own = keptName_;
  int ownResult = file_.publish(own, files::OtherCases::kept);
  int folderResult = file_.publish(reportFileName, files::OtherCases::removed);
  if (ownResult == 0) return;
  if (folderResult == 0) {
    keptName_ = reportFileName;
    return;
  }
  if (fileError_ == 0) fileError_ = folderResult;
  const std::string& left = file_.temporaryName();
  if (left.empty()) return;
  file_.keepTemporaryName();
  keptName_ = left.substr(left.find_last_of('/') + 1);
}

int ReportOutputs::openReport(files::InputFile& input) const { return file_.openReader(input); }

void ReportOutputs::reset(Bureau bureau) {
  file_.close();
  published_ = false;
  keptName_ = loginReportFileName(files::fileLogin());
  bureau_ = bureau;
  fileRoute_ = printerRoute_ = fileRouteByCaptureOnly_ = false;
  fileError_ = printerError_ = 0;
  printerCopy_.clear();
  printerFellBack_ = false;
  fileBuffer_.clear();
  printerBuffer_.clear();
  printerJobOpen_ = false;
  troublesTold_ = 0;
  lineEndHeld_ = false;
}

void ReportOutputs::open(const ConfigView& config, Bureau bureau) {
  if (open_) close();
  reset(bureau);
  open_ = true;
  shutdownhooks::add(keepOnShutdown, this);
  bool debug = call_.options.debugMode;
  bool postScript = config.postScriptPrinter;
  bool capture = call_.options.captureToFile;
  fileRoute_ = debug || postScript || capture;
  printerRoute_ = !postScript && !capture;
  fileRouteByCaptureOnly_ = fileRoute_ && !debug && !postScript;
  if (fileRoute_) {
    fileBuffer_.reserve(2 * blockSize);
    createFile();
  }
  if (printerRoute_) {
    int result = call_.printer.openJob();
    if (result == 0) {
      printerJobOpen_ = true;
    } else {
      printerFailed(result);
    }
  }
}

int ReportOutputs::createFile() {
  int result = file_.create(call_.directory, reportFileName);
  if (result != 0) fileError_ = result;
  if (result == 0) file_.publishOnCrash(keptName_, reportFileName);
  return result;
}

void ReportOutputs::flushFile() { writeFileBuffer(fileBuffer_.size()); }

void ReportOutputs::writeFileBuffer(std::size_t count) {
  if (count == 0) return;
  if (fileError_ == 0 && file_.isOpen()) {
    int result = file_.write(fileBuffer_.data(), count);
    if (result != 0) fileError_ = result;
  }
  fileBuffer_.erase(0, count);
}

void ReportOutputs::fileBytes(const char* data, std::size_t length) {
  if (fileError_ != 0 || !file_.isOpen()) return;
  fileBuffer_.append(data, length);
  if (fileBuffer_.size() >= blockSize) writeFileBuffer(wholeBlocks(fileBuffer_.size()));
}

void ReportOutputs::fileBytesWithoutBel(const char* data, std::size_t length) {
  const char* end = data + length;
  while (data < end) {
    const void* found = std::memchr(data, bel, static_cast<std::size_t>(end - data));
    const char* stop = found ? static_cast<const char*>(found) : end;
    fileBytes(data, static_cast<std::size_t>(stop - data));
    data = stop + (found ? 1 : 0);
  }
}

void ReportOutputs::closeFile() {
  flushFile();
  publishFile();
}

// The printer gave up: what it should have printed goes into "Credit.rpt",
// and from here on the file takes the printer's part.
void ReportOutputs::printerFailed(int errorNumber) {
  printerError_ = errorNumber;
  if (printerJobOpen_) call_.printer.closeJob();
  printerJobOpen_ = false;
  printerCopy_.append(printerBuffer_.data(), printerBuffer_.size());
  printerBuffer_.clear();
  if (!fileRoute_ && createFile() == 0) {
    fileRoute_ = true;
    fileRouteByCaptureOnly_ = false;
    printerFellBack_ = true;
    int result = printerCopy_.copyTo(file_);
    if (result != 0) fileError_ = result;
  }
  printerCopy_.clear();
}

void ReportOutputs::flushPrinter() { sendPrinterBuffer(printerBuffer_.size()); }

void ReportOutputs::sendPrinterBuffer(std::size_t count) {
  if (printerError_ != 0 || count == 0) return;
  // Into the copy first: a printer that fails on these bytes still had them.
  printerCopy_.append(printerBuffer_.data(), count);
  int result = call_.printer.write(printerBuffer_.data(), count);
  printerBuffer_.erase(0, count);
  if (result != 0) printerFailed(result);
}

void ReportOutputs::printerBytes(const char* data, std::size_t length) {
  if (!printerRoute_) return;
  if (printerError_ != 0) {
    if (printerFellBack_) fileBytes(data, length);
    return;
  }
  printerBuffer_.append(data, length);
  if (printerBuffer_.size() >= blockSize) sendPrinterBuffer(wholeBlocks(printerBuffer_.size()));
}

void ReportOutputs::flushAll() {
  flushFile();
  flushPrinter();
}

void ReportOutputs::closePrinterJob() {
  if (!printerJobOpen_) return;
  printerJobOpen_ = false;
  int result = call_.printer.closeJob();
  if (result != 0) printerFailed(result);
}

// A trouble the caller has not been told about yet.
OutputTrouble ReportOutputs::newTrouble() {
  if (fileError_ != 0 && !(troublesTold_ & fileTroubleBit)) {
    // "kept in Credit.rpt" would no longer be true
    troublesTold_ |= fileTroubleBit | printerTroubleBit;
    return OutputTrouble::fileFailed;
  }
  if (printerError_ != 0 && !(troublesTold_ & printerTroubleBit)) {
    troublesTold_ |= printerTroubleBit;
    return OutputTrouble::printerFailed;
  }
  return OutputTrouble::none;
}

OutputTrouble ReportOutputs::worstTrouble() const {
  if (fileError_ != 0) return OutputTrouble::fileFailed;
  if (printerError_ != 0) return OutputTrouble::printerFailed;
  return OutputTrouble::none;
}

void ReportOutputs::writeHeaderBeforeInquiry() {
  switch (profileOf(bureau_).header) {
    case HeaderPlacement::fileBeforePrinterAfter: headerToFile(); break;
    case HeaderPlacement::oneRouteBefore: headerToOneRoute(); break;
    case HeaderPlacement::oneRouteAfter: break;
  }
}

void ReportOutputs::writeHeaderAfterInquiry() {
  switch (profileOf(bureau_).header) {
    case HeaderPlacement::fileBeforePrinterAfter: headerToPrinter(); break;
    case HeaderPlacement::oneRouteAfter: headerToOneRoute(); break;
    case HeaderPlacement::oneRouteBefore: break;
  }
}

void ReportOutputs::headerToOneRoute() {
  if (printerRoute_) {
    headerToPrinter();
  } else {
    headerToFile();
  }
}

void ReportOutputs::headerToFile() {
  // A file that took over from a printer gets the printer's header instead.
  if (!fileRoute_ || printerFellBack_) return;
  std::string header = reportHeader(call_.options);
  fileBytes(header.data(), header.size());
  flushFile();
}

void ReportOutputs::headerToPrinter() {
  std::string header = reportHeader(call_.options);
  printerBytes(header.data(), header.size());
  flushAll();
}

OutputTrouble ReportOutputs::write(unsigned char byte) { return write(&byte, 1, false); }

OutputTrouble ReportOutputs::write(const unsigned char* bytes, std::size_t length, bool moreFollow) {
  if (length == 0) return newTrouble();
  const char* data = reinterpret_cast<const char*>(bytes);
  if (fileRoute_) {
    if (profileOf(bureau_).bel == BelRule::droppedFromCaptureFile && fileRouteByCaptureOnly_) {
      fileBytesWithoutBel(data, length);
    } else {
      fileBytes(data, length);
    }
  }
  if (printerRoute_ && printerError_ == 0) printerBytes(data, length);
  // A line is on disk and on paper once the bureau pauses after it; while
  // bytes keep coming they go out in blocks.
  lineEndHeld_ = bytes[length - 1] == lineFeed && moreFollow;
  if (bytes[length - 1] == lineFeed && !moreFollow) flushAll();
  return newTrouble();
}

void ReportOutputs::lineQuiet() {
  if (!open_ || !lineEndHeld_) return;
  lineEndHeld_ = false;
  flushAll();
}

// What closes a printout goes straight to the printer, not into the copy a
// failing printer leaves in "Credit.rpt": the file keeps only what arrived.
void ReportOutputs::closingBytesToPrinter(const std::string& text) {
  if (!printingDirectly() || !printerJobOpen_) return;
  int result = call_.printer.write(text.data(), text.size());
  if (result != 0) printerFailed(result);
}

OutputTrouble ReportOutputs::finish() {
  flushAll();
  closingBytesToPrinter("\f");
  close();
  troublesTold_ |= fileTroubleBit | printerTroubleBit;
  return worstTrouble();
}

void ReportOutputs::markIncomplete(const std::string& reason) {
  if (!open_) return;
  flushAll();
  closingBytesToPrinter("\r\n*** REPORT INCOMPLETE: " + reason + " ***\r\n\f");
}

void ReportOutputs::close() {
  if (!open_) return;
  flushAll();
  closePrinterJob();
  closeFile();
  printerCopy_.clear();
  shutdownhooks::remove(this);
  open_ = false;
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
