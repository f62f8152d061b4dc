/*
 * Checks, byte for byte, the PostScript job made from a plain text report, from splitting the text
 * into lines up to sending the job to a printer. The helpers at the top rebuild the expected
 * output in parts (prolog, page head, set lines, page break, trailer), and the tests compare them
 * with what PostScriptWriter hands to appendTo. Lines go in whole through pagesOf or in fragments
 * through ReportLineSplitter in jobInBlocks, and both paths must give the same job. The last tests
 * run printReportPostScript on a report file and let Ghostscript render one job.
 */
#include "print/PostScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/TestPlatform.h"

namespace burolink {

namespace {

void appendTo(void* context, const char* data, std::size_t length) {
  static_cast<std::string*>(context)->append(data, length);
}

std::string crlfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The page count here stays 1 however long the report is, because prolog() gets only the date and
// time and runs before the pages; the real count stands in the trailer.
const std::string prolog = crlfLines({
    "%!PS-Adobe-3.0",
    "%%Title: Credit Report",
    "%%CreationDate: 03-07-1996 14:05:09",
    "%%Orientation: Portrait",
    "%%BoundingBox: 0 0 576 756",
    "%%Pages: 1",
    "%%EndComments",
    "%%BeginSetup",
    "/#copies 1  def",
    "/gr /grestore  load def",
    "/gs /gsave     load def",
    "/ms  {moveto show} bind def",
    "%%EndSetup",
});
const std::string fontLine = "/Courier findfont  10  scalefont setfont";
const std::string firstPage = crlfLines({"gs", "%%Page: Report 1", fontLine});

std::string trailer(int pages) {
  return crlfLines({"showpage", "gr", "%%Pages:  " + std::to_string(pages) + " ", "\x04"});
}

// The font is set again after each break because gr restores the graphics state saved by gs, which
// drops the font chosen on the page before.
std::string pageBreak(int page) {
  return crlfLines({"showpage", "gr", "gs", "%%Page: Report  " + std::to_string(page) + " ", fontLine});
}

// The caller passes text that is already escaped, so a wrong escape in the writer shows up as a
// difference instead of being repeated here.
std::string ms(const std::string& escaped, int y) {
  return "(" + escaped + ") 24  " + std::to_string(y) + "  ms\r\n";
}

// The pages part of the job: everything after the prolog.
std::string pagesOf(const std::vector<std::string>& lines) {
  std::string job;
  PostScriptWriter writer(appendTo, &job);
  writer.beginPages();
  for (const std::string& line : lines) writer.line(line);
  // The job is returned without a flush(), so endPages() must itself hand over everything still
  // buffered.
  writer.endPages();
  return job;
}

std::vector<std::string> numbered(int count, int from = 1) {
  std::vector<std::string> lines;
  for (int i = from; i < from + count; ++i) lines.push_back("L" + std::to_string(i));
  return lines;
}

TEST(PostScript, PrologIsTheThirteenLinesWithTheClocksDate) {
  std::string job;
  PostScriptWriter writer(appendTo, &job);
  writer.prolog("03-07-1996", "14:05:09");
  writer.flush();
  EXPECT_EQ(job, prolog);
}

TEST(PostScript, LinesAreSetTheWayTheReaderSawThem) {
  struct Case {
    std::string line;
    std::string written;  // empty: nothing is set
  };
  // Trailing blanks and a leading DEL vanish, while a DEL further in is kept as \177. Parentheses
  // and backslashes get a backslash, control bytes become three octal digits, and bytes from 0x80
  // up pass unchanged. The literal after \x04 is split because B is a hex digit and would
  // otherwise be read as part of the escape.
  const Case cases[] = {
      {"ABC   ", ms("ABC", 724)},
      {"\x7fX", ms("X", 724)},
      {"\x7f", ""},
      {"\x7f   ", ""},
      {"   ", ""},
      {"", ""},
      {"  INDENTED", ms("  INDENTED", 724)},
      {"a(b)c\\d)", ms("a\\(b\\)c\\\\d\\)", 724)},
      {"((", ms("\\(\\(", 724)},
      {"X\x7fY", ms("X\\177Y", 724)},
      {"A\x04" "B\x03\x14\a", ms("A\\004B\\003\\024\\007", 724)},
      {"\xB3\xC4 CP437", ms("\xB3\xC4 CP437", 724)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pagesOf({c.line}), firstPage + c.written + trailer(1)) << c.line;
  }
}

TEST(PostScript, SixtyLinesMakeOnePageAndTheSixtyFirstStartsTheNext) {
  std::string sixty = firstPage;
  for (int i = 1; i <= 60; ++i) sixty += ms("L" + std::to_string(i), 724 - (i - 1) * 11);
  EXPECT_EQ(pagesOf(numbered(60)), sixty + trailer(1));
  EXPECT_EQ(pagesOf(numbered(61)), sixty + pageBreak(2) + ms("L61", 724) + trailer(2));
}

TEST(PostScript, EmptyLinesTakeRoomButNeverBreakAPageThemselves) {
  std::vector<std::string> lines = {"FIRST"};
  for (int i = 0; i < 200; ++i) lines.push_back("");
  EXPECT_EQ(pagesOf(lines), firstPage + ms("FIRST", 724) + trailer(1));

  // B is the fourth line, so the two empty ones push it to 724 - 3 * 11 = 691.
  std::vector<std::string> gap = {"A", "", "", "B"};
  EXPECT_EQ(pagesOf(gap), firstPage + ms("A", 724) + ms("B", 691) + trailer(1));

  std::vector<std::string> past = numbered(58);
  past.insert(past.end(), {"", "", "", "", "", "LATE"});
  std::string expected = firstPage;
  for (int i = 1; i <= 58; ++i) expected += ms("L" + std::to_string(i), 724 - (i - 1) * 11);
  EXPECT_EQ(pagesOf(past), expected + pageBreak(2) + ms("LATE", 724) + trailer(2));
}

// 601 lines fill ten pages of 60 and put one line on page 11, so this also covers page numbers of
// two digits.
TEST(PostScript, PagesCountOnAndTheJobEndsWithCharacterFourOnItsOwnLine) {
  std::string job = pagesOf(numbered(601));
  EXPECT_NE(job.find(pageBreak(11) + ms("L601", 724)), std::string::npos);
  const std::string end = "%%Pages:  11 \r\n\x04\r\n";
  EXPECT_EQ(job.substr(job.size() - end.size()), end);
}

TEST(PostScript, LineLongerThanTheOutputBlockIsWrittenWhole) {
  std::string line(100000, '(');
  std::string escaped;
  for (int i = 0; i < 100000; ++i) escaped += "\\(";
  EXPECT_EQ(pagesOf({line}), firstPage + ms(escaped, 724) + trailer(1));
}

// The job for a report fed in blocks of the given size.
std::string jobInBlocks(const std::string& text, std::size_t block) {
  std::string job;
  PostScriptWriter writer(appendTo, &job);
  writer.beginPages();
  ReportLineSplitter splitter(
      [](void* context, const char* piece, std::size_t length, bool ends) {
        static_cast<PostScriptWriter*>(context)->linePiece(piece, length, ends);
      },
      &writer);
  for (std::size_t at = 0; at < text.size(); at += block) {
    splitter.feed(text.data() + at, std::min(block, text.size() - at));
  }
  // finish() must come before endPages(): it delivers a last line that has no line end, which
  // would otherwise miss its place ahead of the trailer.
  splitter.finish();
  writer.endPages();
  return job;
}

TEST(PostScript, ALineInPiecesGivesTheJobOfTheWholeLine) {
  // Where a piece ends matters to the blanks held back and the leading DEL.
  const std::string lines[] = {
      "\x7f  TEXT  (X)   ", "\x7f", "\x7f   ", "      ", " \x7f" "A", "A" + std::string(9000, ' ') + "B  ",
      std::string(70000, 'W') + "   ",
  };
  for (const std::string& line : lines) {
    // The lines before and after show that the piecewise path also leaves the row count right,
    // since LAST must land on the same baseline in both jobs.
    std::string whole = pagesOf({"FIRST", line, "LAST"});
    for (std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{4096}}) {
      EXPECT_EQ(jobInBlocks("FIRST\r\n" + line + "\r\nLAST", block), whole) << "block " << block << ": "
                                                                            << line.substr(0, 20);
    }
  }
  // 61 lines of blanks only: the page still breaks at the sixty-first.
  std::string blanks;
  for (int i = 0; i < 61; ++i) blanks += "   \r\n";
  std::vector<std::string> blankLines(61, "   ");
  blankLines.push_back("END");
  std::string job = jobInBlocks(blanks + "END", 5);
  EXPECT_EQ(job, pagesOf(blankLines));
  EXPECT_NE(job.find(pageBreak(2) + ms("END", 724)), std::string::npos);
}

std::vector<std::string> split(const std::string& text, std::size_t block) {
  struct Lines {
    std::vector<std::string> done;
    std::string open;
  } lines;
  // Pieces gather in open until a call with ends set moves them to done. Such a call may carry no
  // bytes, and the length check then leaves the piece pointer unused.
  ReportLineSplitter splitter(
      [](void* context, const char* piece, std::size_t length, bool ends) {
        auto& into = *static_cast<Lines*>(context);
        if (length > 0) into.open.append(piece, length);
        if (!ends) return;
        into.done.push_back(into.open);
        into.open.clear();
      },
      &lines);
  for (std::size_t at = 0; at < text.size(); at += block) {
    splitter.feed(text.data() + at, std::min(block, text.size() - at));
  }
  splitter.finish();
  return lines.done;
}

TEST(PostScript, LineEndsAreCrLfLoneLfLoneCrOrARunOfCrs) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string text;
    Lines lines;
  };
  // A run of CRs counts as one line end, with or without an LF behind it, but an LF followed by a
  // CR is two: "A\n\rB" has an empty line in the middle. A line end at the very end of the text
  // opens no further line.
  const Case cases[] = {
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\r\nB", {"A", "B"}},
      {"A\nB\n", {"A", "B"}},
      {"A\rB\r", {"A", "B"}},
      {"A\r\r\nB", {"A", "B"}},
      {"A\r\r\rB", {"A", "B"}},
      {"A\r\n\r\nB", {"A", "", "B"}},
      {"A\n\nB", {"A", "", "B"}},
      {"A\n\rB", {"A", "", "B"}},
      {"\r\nA", {"", "A"}},
      {"", {""}},
      {"\r\n", {""}},
      {"ONLY", {"ONLY"}},
  };
  for (const Case& c : cases) {
    // Blocks of one byte part a CR from its LF, so the splitter has to remember the CR from one
    // feed() to the next or it would report an extra empty line.
    for (std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4096}}) {
      EXPECT_EQ(split(c.text, block), c.lines) << "block " << block;
    }
  }
}

// A report of everything a line can bring: every byte value, the bytes
// PostScript escapes, runs of blanks and of CRs, DELs, long lines, many pages.
std::string hostileReport() {
  // The NUL piece is built with a length because a string made from the literal alone would stop
  // at the NUL and be empty.
  const std::string pieces[] = {
      "\r", "\n", "\r\n", "\r\r\n", "\n\r", "\r\r\r", "(", ")", "\\", "\x7f", " ", "   ", "\t",
      "\x04", "\x03", "\x14", std::string(1, '\0'), "\x1b[2J", "\xff", "\x80\xc3\xa9", "%!PS", "%%EOF",
      "SMITH, JOHN Q (SPOUSE) ", "ACCT 1234 \\ BAL $1,000.00", "0123456789", std::string(300, ' '),
  };
  // The seed is fixed because the result is compared with a stored file. Changing the seed, the
  // pieces, their order or the number of draws changes the report, and the fixture no longer
  // matches.
  std::mt19937 random(19960307);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  std::string text;
  for (int byte = 0; byte < 256; ++byte) text += static_cast<char>(byte);
  // The 5000 blanks are followed by a parenthesis, so they are not trailing and must all be
  // written, however many blocks they span.
  text += "\r\n" + std::string(10000, 'W') + "(" + std::string(5000, ' ') + ")\r\n";
  for (int i = 0; i < 6000; ++i) text += pieces[pick(random)];
  return text;
}

// The job for the hostile report is the one the byte-at-a-time writer made
// before it worked in runs, kept as it was, however the report is fed.
TEST(PostScript, AHostileReportGivesTheJobItAlwaysGave) {
  std::ifstream fixture(std::string(BUROLINK_SOURCE_DIR) + "/tests/print/hostile-report.ps", std::ios::binary);
  ASSERT_TRUE(fixture.good());
  const std::string expected((std::istreambuf_iterator<char>(fixture)), std::istreambuf_iterator<char>());
  const std::string report = hostileReport();
  for (std::size_t block : {std::size_t{1}, std::size_t{3}, std::size_t{4096}, std::size_t{65536}}) {
    std::string job = jobInBlocks(report, block);
    // The sizes are asserted first because std::mismatch below walks the expected text for as long
    // as the job lasts and would run past its end if the job were longer.
    ASSERT_EQ(job.size(), expected.size()) << "blocks of " << block;
    EXPECT_TRUE(job == expected) << "blocks of " << block << ": first difference at "
                                 << std::mismatch(job.begin(), job.end(), expected.begin()).first - job.begin();
  }
}

TEST(PostScript, PrintingTheReportFileIsOneJobOnThePrinter) {
  TestPlatform t;
  t.clock.set(1996, 3, 7, 14, 5, 9);
  // The report mixes CRLF, a lone CR and a lone LF. The empty second line takes the row at 713,
  // which puts the next lines at 702 and 691.
  t.dir.write("CREDIT.RPT", "  HEADER  \r\n\r\nLINE (2)\rLINE 3\n");
  ASSERT_EQ(printReportPostScript(t.printer, t.clock, t.dir.path()), 0);
  ASSERT_EQ(t.printer.jobs.size(), 1u);
  EXPECT_EQ(t.printer.jobs[0], prolog + firstPage + ms("  HEADER", 724) + ms("LINE \\(2\\)", 702) +
                                   ms("LINE 3", 691) + trailer(1));
  EXPECT_FALSE(t.printer.jobOpen());
  EXPECT_TRUE(t.dir.has("CREDIT.RPT"));  // left in place
}

TEST(PostScript, PrinterErrorStopsTheJobAndIsAnswered) {
  TestPlatform t;
  std::string text;
  // About 440,000 bytes of report, while the printer refuses from the first write on. The
  // printer's own code must come back and the job must still be closed.
  for (int i = 0; i < 20000; ++i) text += "A LINE OF THE REPORT\r\n";
  t.dir.write("Credit.rpt", text);
  t.printer.failWritesAfter = 0;
  t.printer.writeFailure = 27;
  EXPECT_EQ(printReportPostScript(t.printer, t.clock, t.dir.path()), 27);
  EXPECT_FALSE(t.printer.jobOpen());
  EXPECT_EQ(t.printer.output, "");
}

TEST(PostScript, MissingReportFileSendsNoJob) {
  TestPlatform t;
  EXPECT_NE(printReportPostScript(t.printer, t.clock, t.dir.path()), 0);
  EXPECT_TRUE(t.printer.jobs.empty());
}

// Ghostscript's bbox device prints one %%BoundingBox line per page it renders.
TEST(PostScript, GhostscriptAcceptsAThreePageJob) {
  if (std::system("command -v gs >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "Ghostscript (gs) is not installed";
  }
  // 150 lines plus an empty one after every seventh make 150 + 21 = 171 rows, which is three pages
  // of 60.
  TestPlatform t;
  std::string text;
  for (int i = 1; i <= 150; ++i) {
    text += "LINE " + std::to_string(i) + " (PAREN) \\ BACKSLASH \x7f" + "\r\n";
    if (i % 7 == 0) text += "\r\n";
  }
  t.dir.write("Credit.rpt", text);
  ASSERT_EQ(printReportPostScript(t.printer, t.clock, t.dir.path()), 0);
  ASSERT_EQ(t.printer.jobs.size(), 1u);
  t.dir.write("job.ps", t.printer.jobs[0]);
  // The bbox device reports on standard error, so that stream is joined to the pipe; without it
  // there would be no boxes to count.
  std::string command = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=bbox '" + t.dir.file("job.ps") + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  int status = pclose(pipe);
  EXPECT_EQ(status, 0) << output;
  int pages = 0;
  // The colon and the leading percent signs keep the %%HiResBoundingBox lines, which the device
  // also prints, out of the count.
  for (std::size_t at = output.find("%%BoundingBox:"); at != std::string::npos;
       at = output.find("%%BoundingBox:", at + 1)) {
    ++pages;
  }
  EXPECT_EQ(pages, 3) << output;
  EXPECT_EQ(output.find("Error"), std::string::npos) << output;
}

}  // namespace

}  // namespace burolink
