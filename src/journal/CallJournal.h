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

// The last `count` records of a journal fed block by block, oldest first;
// lines that are not records are passed over. Holds at most `count` records
// and one partial line, whatever the journal's size.
class JournalTail {
 public:
  explicit JournalTail(std::size_t count) : count_(count) {}
  void feed(const char* data, std::size_t length);
  std::vector<CallRecord> finish();

 private:
  void takeLine(const std::string& line);
  std::size_t count_;
  std::string partial_;
  std::vector<CallRecord> kept_;  // a ring once full
  std::size_t next_ = 0;
};
// fitted: the columns a person reads first, within 80 columns, the applicant,
// the device and, last, the result cut to fit; wide: every field, uncut.
enum class JournalLayout { fitted, wide };
constexpr std::size_t fittedJournalWidth = 80;

// The records as an aligned table for a person, with a heading line.
std::string journalTable(const std::vector<CallRecord>& records, JournalLayout layout);

}  // namespace burolink
