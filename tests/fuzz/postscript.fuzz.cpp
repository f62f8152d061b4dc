// Any "Credit.rpt" as the PostScript job, to a printer that may fail at any
// byte: every string on the page stands for one line of the report, in
// order; no raw control byte reaches the printer but the job's closing
// Ctrl+D; a printer that fails gets a prefix of the job and the failure is
// the answer. The line splitter gives the same lines however the file is cut
// into blocks.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzRig.h"
#include "print/PostScript.h"
#include "print/ReportFiles.h"
#include "support/TestPlatform.h"

namespace burolink {

namespace {

// The lines as the job must show them, worked out apart from the program:
// line ends CR LF, LF, CR and runs of CRs; trailing blanks and one leading
// DEL go; empty lines print nothing.
std::vector<std::string> linesOnThePage(const std::string& report) {
  std::vector<std::string> lines;
  auto keep = [&](std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (!text.empty() && text[0] == '\x7f') text.erase(0, 1);
    if (!text.empty()) lines.push_back(text);
  };
  std::string current;
  for (std::size_t i = 0; i < report.size(); ++i) {
    char c = report[i];
    if (c == '\n') {
      keep(current);
      current.clear();
    } else if (c == '\r') {
      keep(current);
      current.clear();
      while (i + 1 < report.size() && report[i + 1] == '\r') ++i;
      if (i + 1 < report.size() && report[i + 1] == '\n') ++i;
    } else {
      current.push_back(c);
    }
  }
  keep(current);
  return lines;
}

// The strings of the job's "(...) x y ms" lines, unescaped.
std::vector<std::string> stringsOf(const std::string& job) {
  std::vector<std::string> strings;
  std::size_t start = 0;
  while (start < job.size()) {
    std::size_t end = job.find("\r\n", start);
    if (end == std::string::npos) end = job.size();
    if (job[start] == '(') {
      std::string text;
      std::size_t i = start + 1;
      for (; i < end && job[i] != ')'; ++i) {
        if (job[i] != '\\') {
          text.push_back(job[i]);
          continue;
        }
        ++i;
        fuzzCheck(i < end, "a string ends in a lone backslash");
        if (job[i] >= '0' && job[i] <= '7') {
          fuzzCheck(i + 2 < end, "a short octal escape");
          text.push_back(static_cast<char>((job[i] - '0') * 64 + (job[i + 1] - '0') * 8 + (job[i + 2] - '0')));
          i += 2;
        } else {
          text.push_back(job[i]);
        }
      }
      fuzzCheck(i < end, "a string without its closing parenthesis");
      fuzzCheck(job.compare(end - 3, 3, " ms") == 0, "a string line that does not show it");
      strings.push_back(text);
    }
    start = end + 2;
  }
  return strings;
}

// Whole lines from the splitter's pieces.
struct Lines {
  std::vector<std::string> done;
  std::string current;
};

void collect(void* context, const char* piece, std::size_t length, bool ends) {
  auto& lines = *static_cast<Lines*>(context);
  lines.current.append(piece, length);
  if (!ends) return;
  lines.done.push_back(lines.current);
  lines.current.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  const std::size_t block = fdp.ConsumeIntegralInRange<std::size_t>(1, 64);
  const long failAfter = fdp.ConsumeIntegralInRange<long>(-1, 4000);
  const std::string report = fdp.ConsumeRemainingBytesAsString();

  // The splitter alone, the report cut into blocks of one size.
  Lines whole;
  Lines cut;
  ReportLineSplitter once(collect, &whole);
  once.feed(report.data(), report.size());
  once.finish();
  ReportLineSplitter inBlocks(collect, &cut);
  for (std::size_t at = 0; at < report.size(); at += block) {
    inBlocks.feed(report.data() + at, std::min(block, report.size() - at));
  }
  inBlocks.finish();
  fuzzCheck(whole.current.empty() && cut.current.empty(), "a line was left without its end");
  fuzzCheck(whole.done == cut.done, "the lines depend on where the file's blocks end");

  static TempDir dir;
  dir.write(reportFileName, report);
  VirtualClock clock;
  CapturingPrinter printer;
  fuzzCheck(printReportPostScript(printer, clock, dir.path()) == 0, "the job failed on a sound printer");
  const std::string job = printer.output;
  const std::string closing = "\r\n\x04\r\n";
  fuzzCheck(job.rfind("%!PS-Adobe-3.0\r\n", 0) == 0, "the job does not begin as PostScript");
  fuzzCheck(job.size() > closing.size() && job.compare(job.size() - closing.size(), closing.size(), closing) == 0,
            "the job does not end in its Ctrl+D");
  for (std::size_t i = 0; i + closing.size() < job.size(); ++i) {
    auto byte = static_cast<unsigned char>(job[i]);
    if ((byte < 32 && byte != '\r' && byte != '\n') || byte == 127) {
      fuzzFailure("a raw control byte " + std::to_string(byte) + " reaches the printer");
    }
  }
  fuzzCheck(stringsOf(job) == linesOnThePage(report), "the strings do not stand for the report's lines");

  if (failAfter >= 0 && static_cast<std::size_t>(failAfter) < job.size()) {
    CapturingPrinter failing;
    failing.failWritesAfter = failAfter;
    failing.writeFailure = printererror::deviceFault;
    int result = printReportPostScript(failing, clock, dir.path());
    fuzzCheck(result == printererror::deviceFault, "a failing printer was not the answer");
    fuzzCheck(job.compare(0, failing.output.size(), failing.output) == 0,
              "a failing printer got something other than the start of the job");
  }
  return 0;
}

}  // namespace burolink
