// The call journal's lines: what they hold, what they never hold, and how a
// person reads them back.
#include "journal/CallJournal.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace burolink {

namespace {

// The values are picked to be checkable: the applicant holds a quote and a backslash, which JSON
// must escape, the seconds have one decimal more than the journal keeps, and the number is masked
// before it enters the record.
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

// The last records of a journal read from its end in blocks of `block`
// bytes, cut as a file read from its end cuts them: at multiples of the
// block size, the last block short.
std::vector<CallRecord> lastRecords(const std::string& journal, std::size_t count, std::size_t block) {
  // The tail is fed backwards, the block at the end of the journal first. An empty journal feeds
  // nothing, and finish alone must then give an empty list.
  JournalTail tail(count);
  for (std::size_t end = journal.size(); end > 0;) {
    // With 100 bytes and blocks of 64 the first start is 99 / 64 * 64 = 64, giving 36 bytes, and
    // the next is 0. Taking end - 1 matters when end is itself a multiple: 64 must lead to 0, or
    // the block would be empty and the loop would never move.
    std::size_t start = (end - 1) / block * block;
    // A false from feedBefore ends the reading early, so the start of a long journal need not be
    // touched.
    if (!tail.feedBefore(journal.data() + start, end - start)) break;
    end = start;
  }
  return tail.finish();
}

// The byte count serves as the record's identity in the tail tests. The result carries its line
// end, so several can simply be joined into a journal.
std::string numbered(long bytes) {
  CallRecord record = sampleRecord();
  record.bytes = bytes;
  return journalLine(record);
}

}  // namespace

TEST(CallJournal, ALineIsOneJsonObjectWithEveryFieldAndReadsBack) {
  CallRecord record = sampleRecord();
  std::string line = journalLine(record);
  // Has to stop the test on failure, since back() on an empty string is undefined.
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
    // Searching for the name with its quotes and colon keeps a value that holds the same word from
    // being taken for the field.
    std::size_t at = line.find("\"" + std::string(name) + "\":");
    EXPECT_GE(at, previous) << name << " out of order in " << line;
    previous = at;
  }
  // Together with the check for each name, this shows that the line has no field beyond the listed
  // ones.
  EXPECT_EQ(object.size(), std::size(names));
  EXPECT_EQ(object["reportType"], 2);
  EXPECT_EQ(object["incomplete"], true);
  EXPECT_EQ(object["applicant"], "O\"BRIEN, MARY\\ANN");
  // 12.34 is written with one decimal.
  EXPECT_DOUBLE_EQ(object["seconds"].get<double>(), 12.3);

  CallRecord back;
  // The parser is handed the line without its line end, and must undo the escapes in the
  // applicant's name.
  ASSERT_TRUE(parseJournalLine(line.substr(0, line.size() - 1), back));
  EXPECT_EQ(back.applicant, record.applicant);
  EXPECT_EQ(back.ssn, "***-**-6789");
  EXPECT_EQ(back.dialTries, 3);
  EXPECT_EQ(back.bytes, 4711);
  EXPECT_TRUE(back.incomplete);
}

TEST(CallJournal, BytesThatAreNotUtf8StillGiveAValidLine) {
  CallRecord record = sampleRecord();
  // 0x81 and 0x94 are continuation bytes in UTF-8 and have no lead byte here, so the name is not
  // valid text for JSON as it stands.
  record.applicant = std::string("M\x81LLER, J\x94RG");  // code page 437 letters
  std::string line = journalLine(record);
  EXPECT_TRUE(nlohmann::json::accept(line));
}

// The last four digits are padded, so 5 shows as 0005. Zero means no number and gives an empty
// text, not a mask with 0000.
TEST(CallJournal, OnlyTheLastFourDigitsOfANumberAreEverKept) {
  struct Case {
    long ssn;
    const char* shown;
  } cases[] = {{0, ""}, {123456789, "***-**-6789"}, {1234, "***-**-1234"}, {5, "***-**-0005"},
               {999999999, "***-**-9999"}};
  for (const Case& c : cases) EXPECT_EQ(maskedSsn(c.ssn), c.shown) << c.ssn;
  std::string line = journalLine(sampleRecord());
  // Five digits of the full number in a row would mean the mask had been passed by.
  EXPECT_EQ(line.find("12345"), std::string::npos);
}

TEST(CallJournal, TheSystemLogGetsNoApplicantData) {
  CallRecord record = sampleRecord();
  std::string text = systemLogText(record);
  for (const char* word : {"clerk", "Trans Union", "type=2", "LOST CARRIER", "bytes=4711", "seconds=12.3"}) {
    EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
  }
  // Parts are searched for as well as whole values: BRIEN would be found even if the quote in the
  // name were escaped, and 6789 even if the number were written without its mask.
  for (const std::string& secret : {record.applicant, std::string("BRIEN"), record.ssn,
                                    std::string("6789"), record.initials, record.device}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
  }
}

TEST(CallJournal, TheTailKeepsTheLastRecordsWhereverTheBlocksAreCut) {
  std::string journal;
  for (int i = 1; i <= 7; ++i) {
    journal += numbered(i);
    // Plain text, a JSON object without the journal's fields and an empty line are not records and
    // must not be counted as such.
    if (i == 3) journal += "not a record\n{\"also\": \"not\"}\n\n";
  }
  // Goes from single bytes, where each line arrives in many pieces, up to blocks about as long as
  // the journal, so the cuts fall at many places within a line.
  for (std::size_t block = 1; block <= journal.size() + 1; block += 13) {
    std::vector<CallRecord> last = lastRecords(journal, 3, block);
    // Stops here on a wrong size, because the next checks index into the list. Of seven records
    // the last three are 5, 6 and 7, oldest first.
    ASSERT_EQ(last.size(), 3u) << block;
    EXPECT_EQ(last[0].bytes, 5);
    EXPECT_EQ(last[2].bytes, 7);
  }
  // Asking for no records gives none, whatever the journal holds.
  EXPECT_TRUE(lastRecords(journal, 0, 64).empty());
  std::string last = numbered(1);
  EXPECT_EQ(lastRecords(last.substr(0, last.size() - 1), 20, 64).size(), 1u);  // a line written without its end
}

// What the end of a journal can look like after ten years of an office:
// the tail finds the same records a read from the start would.
TEST(CallJournal, TheTailReadFromTheEndFindsWhatAReadFromTheStartWould) {
  // A valid record made over 200,000 bytes long by a field the parser does not know. Even the
  // largest block used below, 65,536 bytes, cannot hold it, so the tail has to join it from
  // several blocks.
  std::string longLine = numbered(99);
  longLine.insert(longLine.find("\"user\""), "\"note\":\"" + std::string(200000, 'n') + "\",");
  // Forty characters end inside the object and bring no line end, as when writing stopped halfway.
  // Whatever is appended next lands on the same line.
  const std::string torn = numbered(8).substr(0, 40);
  struct Case {
    const char* name;
    std::string journal;
    std::size_t count;
    std::vector<long> bytes;  // of the records found, oldest first
  };
  // The count asks for records, not lines: with a torn last line and a count of 2, records 2 and 3
  // are still found.
  const Case cases[] = {
      {"a torn last line", numbered(1) + numbered(2) + numbered(3) + torn, 2, {2, 3}},
      // The next call's line is written on after the torn one: one line that
      // is no record, as a read from the start finds it too.
      {"a torn line, then more calls", numbered(1) + torn + numbered(2) + numbered(3), 2, {1, 3}},
      {"fewer lines than asked", numbered(1) + numbered(2), 20, {1, 2}},
      {"no final line end", numbered(1) + numbered(2).substr(0, numbered(2).size() - 1), 1, {2}},
      {"lines ended by CR LF", "\r\n" + numbered(1).replace(numbered(1).size() - 1, 1, "\r\n") +
           numbered(2).replace(numbered(2).size() - 1, 1, "\r\n"), 5, {1, 2}},
      {"a line longer than a block", numbered(1) + longLine + numbered(2), 2, {99, 2}},
      {"a line longer than a block, read to the start", longLine + numbered(2), 3, {99, 2}},
      {"an empty journal", "", 20, {}},
      {"only a torn line", torn, 20, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Seven bytes cut each record many times over, and can also part a CR from its LF. The two
    // larger sizes take the short journals in a single block.
    for (std::size_t block : {std::size_t{7}, std::size_t{4096}, std::size_t{65536}}) {
      std::vector<long> found;
      for (const CallRecord& record : lastRecords(c.journal, c.count, block)) found.push_back(record.bytes);
      EXPECT_EQ(found, c.bytes) << "blocks of " << block;
    }
  }
}

TEST(CallJournal, TheTableLinesUpItsColumns) {
  CallRecord shortOne = sampleRecord();
  CallRecord longOne = sampleRecord();
  longOne.result = "ERROR! MODEM NOT RESPONDING ERROR # 53";
  // Seven digits are wider than the heading's five letters, so the column has to grow to fit its
  // values.
  longOne.bytes = 1234567;
  longOne.incomplete = false;
  std::string table = journalTable({shortOne, longOne}, JournalLayout::wide);
  std::vector<std::string> lines;
  // Cuts the table at its line ends. Text after the last one would be dropped, so the count of
  // three also shows that each row is ended.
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
  // The number ends where the heading ends: counting back 7 characters from there gives 1234567,
  // and 4 in the other row gives 4711.
  EXPECT_EQ(lines[2].substr(bytesEnd - 7, 7), "1234567");
  EXPECT_EQ(lines[1].substr(bytesEnd - 4, 4), "4711");
  EXPECT_NE(lines[1].find("printer (incomplete)"), std::string::npos);
  // Columns count characters: a name with letters of two UTF-8 bytes does
  // not push the next column out of line.
  CallRecord accented = sampleRecord();
  // Two letters of two bytes each make this name two bytes longer than it looks.
  accented.applicant = "M\xC3\x9CLLER, J\xC3\x96RG";
  std::string twoRows = journalTable({accented, shortOne}, JournalLayout::wide);
  std::size_t firstEnd = twoRows.find('\n');
  std::size_t secondEnd = twoRows.find('\n', firstEnd + 1);
  std::string rowA = twoRows.substr(firstEnd + 1, secondEnd - firstEnd - 1);
  std::string rowB = twoRows.substr(secondEnd + 1, twoRows.find('\n', secondEnd + 1) - secondEnd - 1);
  // Both numbers stand in the same column on the screen, but find counts bytes, so the accented
  // row is ahead by the two extra bytes.
  EXPECT_EQ(rowA.find("***-**-6789"), rowB.find("***-**-6789") + 2) << twoRows;
  std::string headingOnly = journalTable({}, JournalLayout::wide);
  EXPECT_EQ(headingOnly.rfind("TIME", 0), 0u);
  // Without records the table is still a heading with its line end, and nothing more.
  EXPECT_EQ(headingOnly.find('\n'), headingOnly.size() - 1);
}

namespace {

std::vector<std::string> linesOf(const std::string& table) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = table.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(table.substr(start, end - start));
  }
  return lines;
}

// Characters, not bytes, as a terminal counts them.
std::size_t characters(const std::string& text) {
  std::size_t count = 0;
  // Continuation bytes in UTF-8 have the form 10xxxxxx, so masking with 0xC0 leaves 0x80 and they
  // are not counted. An M, a two-byte letter and LLER are 7 bytes but 6 characters.
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// The character column where `part` starts in `line`.
std::size_t columnOf(const std::string& line, const std::string& part) {
  std::size_t at = line.find(part);
  // Counts the characters before the part, so the first column is 0. A part that is not found
  // stays npos instead of becoming a column.
  return at == std::string::npos ? std::string::npos : characters(line.substr(0, at));
}

}  // namespace

TEST(CallJournal, TheTableFitsEightyColumnsAndTheWideOneShowsEverything) {
  CallRecord plain = sampleRecord();
  plain.applicant = "SAMPLE, JOHN";
  plain.result = "GOT REPORT";
  CallRecord byId = sampleRecord();
  byId.user = "administrator";
  byId.applicant = "MUELLER-LUEDENSCHEIDT, JOHANNA";
  byId.device = "/dev/serial/by-id/usb-USRobotics_USR5637_56K_Faxmodem_12345-if00";
  byId.result = "ERROR! MODEM NOT RESPONDING ERROR # 53";
  byId.bytes = 1234567;
  CallRecord accented = sampleRecord();
  accented.applicant = "M\xC3\x9CLLER-\xC3\x96ZT\xC3\x9CRK, J\xC3\x96RG";
  accented.device = "rfc2217://serial-server.branch-office.example:7001";
  std::vector<CallRecord> records = {plain, byId, accented};

  std::vector<std::string> fitted = linesOf(journalTable(records, JournalLayout::fitted));
  ASSERT_EQ(fitted.size(), 4u);
  // The limit is in characters, so the accented row may be longer than that in bytes.
  for (const std::string& line : fitted) EXPECT_LE(characters(line), fittedJournalWidth) << line;
  // The columns still line up, counted in characters.
  std::size_t bytesEnd = columnOf(fitted[0], "BYTES") + 5;
  EXPECT_EQ(columnOf(fitted[2], "1234567") + 7, bytesEnd) << fitted[2];
  EXPECT_EQ(columnOf(fitted[1], "4711") + 4, bytesEnd) << fitted[1];
  EXPECT_EQ(columnOf(fitted[3], "4711") + 4, bytesEnd) << fitted[3];
  // Who, when and for whom read from the start; a path from its end; a
  // result keeps its start and its number.
  EXPECT_EQ(fitted[1].rfind("1996-05-03 10:00  clerk", 0), 0u) << fitted[1];
  EXPECT_NE(fitted[1].find("SAMPLE, ~"), std::string::npos) << fitted[1];
  EXPECT_NE(fitted[1].find("GOT REPORT"), std::string::npos) << fitted[1];
  // Cut to eight characters, the mark included: seven letters and the ~.
  EXPECT_NE(fitted[2].find("adminis~"), std::string::npos) << fitted[2];
  EXPECT_NE(fitted[2].find("MUELLER"), std::string::npos) << fitted[2];
  EXPECT_NE(fitted[2].find("~"), std::string::npos) << fitted[2];
  // What tells devices apart is at the end of the path, so the cut takes the front.
  EXPECT_NE(fitted[2].find("-if00"), std::string::npos) << fitted[2];
  EXPECT_NE(fitted[2].find("ERROR~"), std::string::npos) << fitted[2];
  // The result is cut in the middle, so that ERROR at its start and the number at its end both
  // survive.
  EXPECT_NE(fitted[2].find("# 53"), std::string::npos) << fitted[2];
  EXPECT_NE(fitted[3].find(":7001"), std::string::npos) << fitted[3];
  EXPECT_NE(fitted[3].find("M\xC3\x9CLLER"), std::string::npos) << fitted[3];
  EXPECT_EQ(fitted[0].find("SSN"), std::string::npos) << "the last four digits are for the wide table";

  std::vector<std::string> wide = linesOf(journalTable(records, JournalLayout::wide));
  ASSERT_EQ(wide.size(), 4u);
  for (const char* title : {"TIME", "USER", "INIT", "BUREAU", "TYPE", "APPLICANT", "SSN", "PORT", "DEVICE", "DIALS",
                            "RESULT", "BYTES", "SECONDS", "KEPT"})
    EXPECT_NE(wide[0].find(title), std::string::npos) << title;
  // The wide table must hold these values uncut, the time with its seconds and offset too. The two
  // rows are joined because the values come from both records.
  for (const std::string& whole : {byId.time, byId.user, byId.applicant, byId.device, byId.result,
                                   accented.applicant, accented.device, std::string("printer (incomplete)")})
    EXPECT_NE((wide[2] + "\n" + wide[3]).find(whole), std::string::npos) << whole;
  EXPECT_EQ(wide[2].find("~"), std::string::npos) << wide[2];
  // The device gives way first: the applicant and the result stay whole.
  CallRecord longDevice = byId;
  // The short user, bureau, applicant and result free enough room that cutting the device alone
  // brings the row within the width.
  longDevice.user = "clerk";
  longDevice.bureau = "TRW";
  longDevice.applicant = "SAMPLE, JOHN";
  longDevice.result = "GOT REPORT";
  longDevice.bytes = 4711;
  std::vector<std::string> deviceCut = linesOf(journalTable({longDevice}, JournalLayout::fitted));
  EXPECT_LE(characters(deviceCut[1]), fittedJournalWidth) << deviceCut[1];
  // The ~ right after the two blanks shows that the device lost its front while the applicant
  // before it is whole.
  EXPECT_NE(deviceCut[1].find("SAMPLE, JOHN  ~"), std::string::npos) << deviceCut[1];
  EXPECT_NE(deviceCut[1].find("-if00  GOT REPORT"), std::string::npos) << deviceCut[1];
  // A journal whose calls fit is not cut at all.
  CallRecord brief = plain;
  // With a short bureau and name the row fits, and then even the device must appear in full.
  brief.bureau = "TRW";
  brief.applicant = "DOE, JO";
  std::vector<std::string> uncut = linesOf(journalTable({brief}, JournalLayout::fitted));
  EXPECT_EQ(uncut[1].find("~"), std::string::npos) << uncut[1];
  EXPECT_NE(uncut[1].find("/dev/ttyACM0"), std::string::npos) << uncut[1];
}

}  // namespace burolink
