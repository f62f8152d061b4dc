// The call journal's lines: what they hold, what they never hold, and how a
// person reads them back.
#include "journal/CallJournal.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace burolink {

namespace {

CallRecord sampleRecord() {
  CallRecord r;
  r.time = "1996-05-03T10:00:00-05:00";
  r.user = "clerk";
  r.initials = "JQP";
  r.bureau = "Trans Union";
  r.reportType = 2;
  r.applicant = "O\"BRIEN, MARY\\ANN";
  r.ssn = maskedSsn(123456789);
  r.port = "COM2";
  r.device = "/dev/ttyACM0";
  r.dialTries = 3;
  r.result = "LOST CARRIER";
  r.bytes = 4711;
  r.seconds = 12.34;
  r.kept = "printer";
  r.incomplete = true;
  return r;
}

}  // namespace

TEST(CallJournal, ALineIsOneJsonObjectWithEveryFieldAndReadsBack) {
  CallRecord record = sampleRecord();
  std::string line = journalLine(record);
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line.back(), '\n');
  EXPECT_EQ(line.find('\n'), line.size() - 1) << "one record, one line";

  auto object = nlohmann::json::parse(line);
  const char* names[] = {"time",    "user",   "initials",  "bureau", "reportType",
                         "applicant", "ssn",  "port",      "device", "dialTries",
                         "result",  "bytes",  "seconds",   "kept",   "incomplete"};
  for (const char* name : names) EXPECT_TRUE(object.contains(name)) << name;
  // In the order a person reads them, time first.
  std::size_t previous = 0;
  for (const char* name : names) {
    std::size_t at = line.find("\"" + std::string(name) + "\":");
    EXPECT_GE(at, previous) << name << " out of order in " << line;
    previous = at;
  }
  EXPECT_EQ(object.size(), std::size(names));
  EXPECT_EQ(object["reportType"], 2);
  EXPECT_EQ(object["incomplete"], true);
  EXPECT_EQ(object["applicant"], "O\"BRIEN, MARY\\ANN");
  EXPECT_DOUBLE_EQ(object["seconds"].get<double>(), 12.3);

  CallRecord back;
  ASSERT_TRUE(parseJournalLine(line.substr(0, line.size() - 1), back));
  EXPECT_EQ(back.applicant, record.applicant);
  EXPECT_EQ(back.ssn, "***-**-6789");
  EXPECT_EQ(back.dialTries, 3);
  EXPECT_EQ(back.bytes, 4711);
  EXPECT_TRUE(back.incomplete);
}

TEST(CallJournal, BytesThatAreNotUtf8StillGiveAValidLine) {
  CallRecord record = sampleRecord();
  record.applicant = std::string("M\x81LLER, J\x94RG");  // code page 437 letters
  std::string line = journalLine(record);
  EXPECT_TRUE(nlohmann::json::accept(line));
}

TEST(CallJournal, OnlyTheLastFourDigitsOfANumberAreEverKept) {
  struct Case {
    long ssn;
    const char* shown;
  } cases[] = {{0, ""}, {123456789, "***-**-6789"}, {1234, "***-**-1234"}, {5, "***-**-0005"},
               {999999999, "***-**-9999"}};
  for (const Case& c : cases) EXPECT_EQ(maskedSsn(c.ssn), c.shown) << c.ssn;
  std::string line = journalLine(sampleRecord());
  EXPECT_EQ(line.find("12345"), std::string::npos);
}

TEST(CallJournal, TheSystemLogGetsNoApplicantData) {
  CallRecord record = sampleRecord();
  std::string text = systemLogText(record);
  for (const char* word : {"clerk", "Trans Union", "type=2", "LOST CARRIER", "bytes=4711", "seconds=12.3"}) {
    EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
  }
  for (const std::string& secret : {record.applicant, std::string("BRIEN"), record.ssn,
                                    std::string("6789"), record.initials, record.device}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
  }
}

TEST(CallJournal, TheTailKeepsTheLastRecordsWhereverTheBlocksAreCut) {
  std::string journal;
  for (int i = 1; i <= 7; ++i) {
    CallRecord record = sampleRecord();
    record.bytes = i;
    journal += journalLine(record);
    if (i == 3) journal += "not a record\n{\"also\": \"not\"}\n\n";
  }
  for (std::size_t cut = 0; cut <= journal.size(); cut += 13) {
    JournalTail tail(3);
    tail.feed(journal.data(), cut);
    tail.feed(journal.data() + cut, journal.size() - cut);
    std::vector<CallRecord> last = tail.finish();
    ASSERT_EQ(last.size(), 3u) << cut;
    EXPECT_EQ(last[0].bytes, 5);
    EXPECT_EQ(last[2].bytes, 7);
  }
  JournalTail none(0);
  none.feed(journal.data(), journal.size());
  EXPECT_TRUE(none.finish().empty());
  JournalTail unended(20);
  std::string last = journalLine(sampleRecord());
  unended.feed(last.data(), last.size() - 1);  // a line written without its end
  EXPECT_EQ(unended.finish().size(), 1u);
}

TEST(CallJournal, TheTableLinesUpItsColumns) {
  CallRecord shortOne = sampleRecord();
  CallRecord longOne = sampleRecord();
  longOne.result = "ERROR! MODEM NOT RESPONDING ERROR # 53";
  longOne.bytes = 1234567;
  longOne.incomplete = false;
  std::string table = journalTable({shortOne, longOne}, JournalLayout::wide);
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = table.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(table.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 3u);
  std::size_t resultColumn = lines[0].find("RESULT");
  ASSERT_NE(resultColumn, std::string::npos);
  EXPECT_EQ(lines[1].find("LOST CARRIER"), resultColumn);
  EXPECT_EQ(lines[2].find("ERROR! MODEM"), resultColumn);
  // Numbers are right-aligned: their last digits stand in one column.
  std::size_t bytesEnd = lines[0].find("BYTES") + 5;
  EXPECT_EQ(lines[2].substr(bytesEnd - 7, 7), "1234567");
  EXPECT_EQ(lines[1].substr(bytesEnd - 4, 4), "4711");
  EXPECT_NE(lines[1].find("printer (incomplete)"), std::string::npos);
  // Columns count characters: a name with letters of two UTF-8 bytes does
  // not push the next column out of line.
  CallRecord accented = sampleRecord();
  accented.applicant = "M\xC3\x9CLLER, J\xC3\x96RG";
  std::string twoRows = journalTable({accented, shortOne}, JournalLayout::wide);
  std::size_t firstEnd = twoRows.find('\n');
  std::size_t secondEnd = twoRows.find('\n', firstEnd + 1);
  std::string rowA = twoRows.substr(firstEnd + 1, secondEnd - firstEnd - 1);
  std::string rowB = twoRows.substr(secondEnd + 1, twoRows.find('\n', secondEnd + 1) - secondEnd - 1);
  EXPECT_EQ(rowA.find("***-**-6789"), rowB.find("***-**-6789") + 2) << twoRows;
  std::string headingOnly = journalTable({}, JournalLayout::wide);
  EXPECT_EQ(headingOnly.rfind("TIME", 0), 0u);
  EXPECT_EQ(headingOnly.find('\n'), headingOnly.size() - 1);
}

}  // namespace burolink
