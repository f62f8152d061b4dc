#pragma once
// The call journal: one JSON object a line in "BUROLINK.log", so that an
// office can say who pulled which report, for whom, when and how it ended.
// Nothing in it lets a reader sign on to a bureau or learn a whole social
// security number.
#include <cstddef>
#include <string>
#include <vector>

namespace burolink {

constexpr const char* journalFileName = "BUROLINK.log";

struct CallRecord {
  std::string time;       // the call's start, local ISO 8601 with its UTC offset
  std::string user;       // login name of the process
  std::string initials;   // as stored in the form
  std::string bureau;     // "Equifax", "Trans Union" or "TRW"
  int reportType = 0;     // 1 to 4
  std::string applicant;  // "LAST, FIRST"
  std::string ssn;        // "***-**-1234", empty when none was entered
  std::string port;       // "COM2"
  std::string device;     // path or URL of the port
  int dialTries = 0;
  std::string result;     // the message that decided the call
  long bytes = 0;         // report bytes received
  double seconds = 0;
  std::string kept;       // "printer", "Credit.rpt" or "PostScript"
  bool incomplete = false;
};

// The record as one line of JSON, ending in a line feed.
std::string journalLine(const CallRecord& record);
// False for a line that is not a journal record.
bool parseJournalLine(const std::string& line, CallRecord& record);
// What goes to the system log: no applicant data at all.
std::string systemLogText(const CallRecord& record);

// Only the last four digits are ever kept; 0 stands for no number.
std::string maskedSsn(long ssn);

// The last `count` records of a journal, read from its end as tail reads a
// file: fed its blocks last first, it parses only the lines it needs and
// says when it has them, so the time and memory are those of `count` lines
// whatever the journal's size. Lines that are not records are passed over:
// a last line torn by a crash in the middle of its write among them.
class JournalTail {
 public:
  explicit JournalTail(std::size_t count) : count_(count) {}
  // The block just before everything fed so far; false once `count`
  // records are in and nothing more is wanted.
  bool feedBefore(const char* data, std::size_t length);
  // The start of the journal was reached (or enough was found): the
  // records, oldest first.
  std::vector<CallRecord> finish();

 private:
  bool wanted() const { return newestFirst_.size() < count_; }
  void takeLine(const char* start, std::size_t length);
  std::size_t count_;
  // The line being gathered across blocks, its last piece first.
  std::vector<std::string> pieces_;
  std::vector<CallRecord> newestFirst_;
};
// fitted: the columns a person reads first, within 80 columns: the device,
// then the applicant and the result cut to fit; wide: every field, uncut.
enum class JournalLayout { fitted, wide };
constexpr std::size_t fittedJournalWidth = 80;

// The records as an aligned table for a person, with a heading line.
std::string journalTable(const std::vector<CallRecord>& records, JournalLayout layout);

}  // namespace burolink
