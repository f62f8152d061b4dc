#pragma once
// Where a report goes while it arrives: "Credit.rpt", the printer, or both,
// and "Credit.inf" in debug mode.
#include <string>

#include "platform/Files.h"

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
};

constexpr const char* reportFileName = "Credit.rpt";
constexpr const char* inquiryFileName = "Credit.inf";

// Debug mode only: replaces "Credit.inf" with the inquiry's bytes.
void saveInquiry(App& app, const std::string& inquiry);
// Decides the routes, creates "Credit.rpt" anew and opens the printer job.
void openReportOutputs(App& app, const ConfigRecord& config, Bureau bureau, ReportOutputs& out);
// The two centred header lines to the file or to the printer.
void writeReportHeaderToFile(App& app, ReportOutputs& out);
void writeReportHeaderToPrinter(App& app, ReportOutputs& out);
std::string reportHeader(App& app);  // the two lines, each ending in CR LF
// One kept byte to every route in use (the Trans Union BEL rule applied).
OutputTrouble writeKeptByte(App& app, ReportOutputs& out, unsigned char byte);
// The end marker arrived: the closing form feed to the printer, then close.
OutputTrouble finishReportOutputs(App& app, ReportOutputs& out);
// Any other end: close without the form feed.
void closeReportOutputs(App& app, ReportOutputs& out);
// The progress line text for a trouble, at most 44 characters.
std::string troubleMessage(OutputTrouble trouble);

// BUROLINK_ORGANISATION: upper case, trimmed, at most 28 characters.
std::string organisationNameFrom(const char* environmentValue);
