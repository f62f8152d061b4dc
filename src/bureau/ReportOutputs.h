#pragma once
// Where a report goes while it arrives: "Credit.rpt", the printer, or both,
// and "Credit.inf" in debug mode.
#include <cstddef>
#include <string>

#include "platform/Files.h"

namespace burolink {

struct App;
struct ConfigRecord;

enum class Bureau { equifax, trw, transUnion };

// What went wrong with an output, for the progress line.
enum class OutputTrouble {
  none,
  printerFailed,  // the printer stopped taking bytes: the report now goes to Credit.rpt
  fileFailed,     // a write to Credit.rpt failed (a full disk)
};

struct ReportOutputs {
  ReportOutputs() = default;
  ReportOutputs(const ReportOutputs&) = delete;
  ReportOutputs& operator=(const ReportOutputs&) = delete;
  ~ReportOutputs();  // forgets its shutdown flush

  Bureau bureau = Bureau::equifax;
  bool fileRoute = false;     // "Credit.rpt" in use
  bool printerRoute = false;  // the direct printer stream in use
  bool fileRouteByCaptureOnly = false;  // file route only because of captureToFile
  files::OutputFile file;
  int fileError = 0;     // first failure on "Credit.rpt", 0 when none
  int printerError = 0;  // first failure on the printer, 0 when none
  // Everything sent to the printer so far, so that a printer that fails in
  // the middle of a report costs nothing: it all goes into "Credit.rpt".
  std::string printerCopy;
  bool printerFellBack = false;  // Credit.rpt took over from a failed printer

  // Small writes are gathered; see writeKeptByte for when they go out.
  std::string fileBuffer;
  std::size_t printerSent = 0;  // how much of printerCopy the printer has taken
  bool printerJobOpen = false;
  int troublesTold = 0;  // the troubles writeKeptByte has already reported
};

constexpr const char* reportFileName = "Credit.rpt";
constexpr const char* inquiryFileName = "Credit.inf";

// Debug mode only: replaces "Credit.inf" with the inquiry's bytes.
void saveInquiry(App& app, const std::string& inquiry);
// Decides the routes, creates "Credit.rpt" anew and opens the printer job.
// A printer that cannot be opened hands its part to "Credit.rpt" at once.
void openReportOutputs(App& app, const ConfigRecord& config, Bureau bureau, ReportOutputs& out);
// The header where the bureau's rule puts it: call the first just before the
// inquiry is sent and the second just after.
void writeHeaderBeforeInquiry(App& app, ReportOutputs& out);
void writeHeaderAfterInquiry(App& app, ReportOutputs& out);
// The two centred header lines to the file or to the printer.
void writeReportHeaderToFile(App& app, ReportOutputs& out);
void writeReportHeaderToPrinter(App& app, ReportOutputs& out);
std::string reportHeader(App& app);  // the two lines, each ending in CR LF
// One kept byte to every route in use (the Trans Union BEL rule applied).
// Bytes go out in blocks of up to 4 KB, and at a line end when no more
// received bytes are waiting. Each trouble is answered once, when it happens.
OutputTrouble writeKeptByte(App& app, ReportOutputs& out, unsigned char byte);
// The end marker arrived: the closing form feed to the printer, then close.
// Answers the trouble the report had, if any (fileFailed before
// printerFailed, told already or not), so that the end is not announced as
// clean.
OutputTrouble finishReportOutputs(App& app, ReportOutputs& out);
// Any other end: close without the form feed. Everything kept is on disk
// when it returns.
void closeReportOutputs(App& app, ReportOutputs& out);
// The progress line text for a trouble, at most 44 characters.
std::string troubleMessage(OutputTrouble trouble);

// BUROLINK_ORGANISATION: upper case, trimmed, at most 28 characters.
std::string organisationNameFrom(const char* environmentValue);

}  // namespace burolink
