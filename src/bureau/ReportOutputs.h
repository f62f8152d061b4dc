#pragma once
// Where a report goes while it arrives: "Credit.rpt", the printer, or both,
// and "Credit.inf" in debug mode.
#include <cstddef>
#include <string>

#include "inquiry/Bureau.h"
#include "system/Files.h"
#include "print/ReportFiles.h"

namespace burolink {

class CallContext;
struct CallOptions;
struct ConfigView;

// What went wrong with an output, for the progress line.
enum class OutputTrouble {
  none,
  printerFailed,  // the printer stopped taking bytes: the report now goes to Credit.rpt
  fileFailed,     // a write to Credit.rpt failed (a full disk)
};

// The outputs of one capture: open, the header, write byte by byte, then
// finish (the end marker came) or close (any other end). The capture is
// written to a file of its own that no other call can open or remove, and
// published whole when it ends, as the login's "Credit-LOGIN.rpt" and as the
// folder's "Credit.rpt": two operators' calls on one folder never mix.
// Destroying it closes what is still open, keeping what came so far; so does
// a termination signal in the middle of the capture.
class ReportOutputs {
 public:
  explicit ReportOutputs(CallContext& call) : call_(call) {}
  ReportOutputs(const ReportOutputs&) = delete;
  ReportOutputs& operator=(const ReportOutputs&) = delete;
  ~ReportOutputs();

  // Decides the routes, creates the capture file and opens the printer job.
  // A printer that cannot be opened hands its part to "Credit.rpt" at once.
  void open(const ConfigView& config, Bureau bureau);
  // The header where the bureau's rule puts it: call the first just before
  // the inquiry is sent and the second just after.
  void writeHeaderBeforeInquiry();
  void writeHeaderAfterInquiry();
  // One kept byte to every route in use (the bureau's BEL rule applied).
  // Bytes go out in blocks of up to 4 KB, and at a line end that nothing is
  // known to follow. Each trouble is answered once, when it happens.
  OutputTrouble write(unsigned char byte);
  // The same for a run of kept bytes; `moreFollow`: the caller holds (or
  // may soon have) more received bytes behind the run, so a line end that
  // closes it is no pause yet.
  OutputTrouble write(const unsigned char* bytes, std::size_t length, bool moreFollow);
  // Nothing more came: a line end held back for the bytes that were to
  // follow it goes out now.
  void lineQuiet();
  // The end marker arrived: the closing form feed to the printer, then close.
  // Answers the trouble the report had, if any (fileFailed before
  // printerFailed, told already or not), so that the end is not announced as
  // clean.
  OutputTrouble finish();
  // Any other end: close without the form feed. Everything kept is on disk,
  // and published, when it returns.
  void close();
  // After close: a reader of the very file this capture wrote, whoever has
  // published a report since. 0 or errno.
  int openReport(files::InputFile& input) const;
  // The file in the folder that holds the report: the login's own, else
  // "Credit.rpt", else the capture's fallback name when nothing else could
  // be published.
  const std::string& keptName() const { return keptName_; }
  // A printout that ends without its end marker says so in a last line and
  // a form feed, so that a torn page is not taken for a whole report.
  void markIncomplete(const std::string& reason);

  bool isOpen() const { return open_; }
  // The report is streaming to the printer and the printer still takes it.
  bool printingDirectly() const { return printerRoute_ && printerError_ == 0; }
  bool fileFailed() const { return fileError_ != 0; }
  int printerError() const { return printerError_; }  // the printer's first failure, 0 when none
  // "Credit.rpt" took over from a printer that failed.
  bool printerFellBack() const { return printerFellBack_; }

 private:
  static void keepOnShutdown(void* context);
  void keepFile();
  void publishFile();
  void reset(Bureau bureau);
  int createFile();
  void fileBytes(const char* data, std::size_t length);
  void fileBytesWithoutBel(const char* data, std::size_t length);
  void flushFile();
  void writeFileBuffer(std::size_t count);
  void closeFile();
  void printerBytes(const char* data, std::size_t length);
  void flushPrinter();
  void sendPrinterBuffer(std::size_t count);
  void printerFailed(int errorNumber);
  void closePrinterJob();
  void closingBytesToPrinter(const std::string& text);
  void flushAll();
  void headerToFile();
  void headerToPrinter();
  void headerToOneRoute();
  OutputTrouble newTrouble();
  OutputTrouble worstTrouble() const;

  // Invariant: bytes are held (in buffers or the printer's copy) only while
  // open_; a route that has failed (its error set) takes no more bytes, except that "Credit.rpt"
  // takes the printer's part when the printer fails (printerFellBack_), and
  // then holds everything the printer was sent. After close nothing is open
  // and nothing is held.
  CallContext& call_;
  bool open_ = false;
  Bureau bureau_ = Bureau::equifax;
  bool fileRoute_ = false;     // "Credit.rpt" in use
  bool printerRoute_ = false;  // the direct printer stream in use
  bool fileRouteByCaptureOnly_ = false;  // file route only because of captureToFile
  files::CaptureFile file_;
  bool published_ = false;
  std::string keptName_;
  int fileError_ = 0;     // first failure on "Credit.rpt", 0 when none
  int printerError_ = 0;  // first failure on the printer, 0 when none
  // Everything sent to the printer so far, so that a printer that fails in
  // the middle of a report costs nothing: it all goes into "Credit.rpt". On
  // disk, not in memory, however long the report.
  files::SpoolFile printerCopy_;
  bool printerFellBack_ = false;
  // Small writes are gathered; see write() for when they go out.
  std::string fileBuffer_;
  std::string printerBuffer_;  // not yet sent to the printer, nor in printerCopy_
  bool printerJobOpen_ = false;
  int troublesTold_ = 0;  // the troubles write() has already reported
  bool lineEndHeld_ = false;  // the last run ended a line that more bytes were to follow
};

// Debug mode only: replaces "Credit.inf" with the inquiry's bytes, whole.
void saveInquiry(CallContext& call, const std::string& inquiry);
std::string reportHeader(const CallOptions& options);  // the two centred lines, each ending in CR LF
// The progress line text for a trouble, at most 44 characters.
std::string troubleMessage(OutputTrouble trouble);

// BUROLINK_ORGANISATION: upper case, trimmed, at most 28 characters.
std::string organisationNameFrom(const char* environmentValue);

}  // namespace burolink
