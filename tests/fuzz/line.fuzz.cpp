// Arbitrary bytes from the line, in arbitrary pieces and at arbitrary
// moments, in every state of the three bureau calls.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/LineScript.h"

namespace burolink {

namespace {

// What modems and bureaus say, so the fuzzer reaches the later states.
const char* const lineWords[] = {
    "OK\r\n", "CONNECT 2400\r\n", "CONNECT\r\n", "BUSY\r\n", "NO DIALTONE\r\n", "NO CARRIER\r\n",
    "-ON", "PROCEED", "END OF REPORT", "Name:", "UIC:", "\f", "GO-", "GO", "\a", "END -- ",
    "\x13", "\x11", "\x1b[2J\x1b]0;title\a", "REPORT LINE\r\n", "\r\n", "",
    "O", "K", "\x04"};

// Two out of three kinds give a word from the table: 7 leaves 1 modulo 3 and takes entry 7,
// "PROCEED". The others give up to 64 raw bytes, or none once the input is used up.
std::string fuzzBytes(FuzzedDataProvider& fdp) {
  unsigned kind = fdp.ConsumeIntegral<unsigned char>();
  constexpr unsigned words = sizeof lineWords / sizeof lineWords[0];
  if (kind % 3 != 0) {
    std::string word = lineWords[kind % words];
    // The table's empty entry stands for a single NUL byte, which would end a C string at once and
    // so cannot be listed directly.
    if (word.empty()) word.push_back('\0');
    return word;
  }
  return fdp.ConsumeBytesAsString(fdp.ConsumeIntegralInRange<std::size_t>(1, 64));
}

LineScript fuzzScript(FuzzedDataProvider& fdp) {
  LineScript s;
  s.bureau = allBureaus[fdp.ConsumeIntegralInRange<int>(0, 2)];
  s.reportType = static_cast<ReportType>(fdp.ConsumeIntegralInRange<int>(1, 4));
  s.captureToFile = fdp.ConsumeBool();
  s.debugMode = fdp.ConsumeBool();
  s.postScript = fdp.ConsumeBool();
  s.maxDials = fdp.ConsumeIntegralInRange<int>(1, 3);
  // One byte picks at most one fault, as the remainders tested below do not overlap. Of 16
  // remainders, 1, 2, 4 and 5 pick one fault each, 3 and 11 both set the escape, and the other ten
  // leave the call undisturbed.
  unsigned faults = fdp.ConsumeIntegral<unsigned char>();
  if (faults % 16 == 1) s.openFailure = serialerror::portInUse;
  if (faults % 16 == 2) s.sendFailureAt = fdp.ConsumeIntegralInRange<int>(1, 12);
  if (faults % 8 == 3) s.escapeAt = fdp.ConsumeIntegralInRange<int>(0, 7000) / 10.0;
  if (faults % 16 == 4) {
    static const int numbers[] = {printererror::timeout, printererror::deviceFault, printererror::outOfPaper,
                                  printererror::ioError, printererror::diskFull};
    s.printerFailsAfter = fdp.ConsumeIntegralInRange<long>(0, 3000);
    s.printerFailure = numbers[fdp.ConsumeIntegralInRange<int>(0, 4)];
  }
  if (faults % 16 == 5) s.endAt = fdp.ConsumeIntegralInRange<int>(0, 7000) / 10.0;
  int afterSend = 0;
  // The cap on pieces bounds the length of one run, however large the input is.
  while (fdp.remaining_bytes() > 0 && s.pieces.size() < 200) {
    LinePiece p;
    // The count never goes down, so pieces stay in the order of the sends they follow. A step of 0
    // puts another piece after the same send, and 2 skips one.
    afterSend += fdp.ConsumeIntegralInRange<int>(0, 2);
    p.afterSend = afterSend;
    p.delay = fdp.ConsumeIntegralInRange<int>(0, 400) / 10.0;
    unsigned carrier = fdp.ConsumeIntegral<unsigned char>();
    // Carrier changes are kept rare: remainder 0 gives 0, remainder 1 gives 1, and the other 30 of
    // 32 give -1.
    p.carrier = carrier % 32 == 0 ? 0 : carrier % 32 == 1 ? 1 : -1;
    p.bytes = fuzzBytes(fdp);
    s.pieces.push_back(p);
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  LineScript script = fuzzScript(fdp);
  LineOutcome outcome;
  // The returned text names the broken rule and is empty when none was broken.
  std::string broken = runLineScript(script, &outcome);
  if (!broken.empty()) fuzzFailure(broken);
  // With BUROLINK_FUZZ_STATS set, one line per input: how far the call got.
  static const bool stats = std::getenv("BUROLINK_FUZZ_STATS") != nullptr;
  if (stats) {
    std::fprintf(stderr, "STATS bureau=%d captured=%d window=%zu file=%zu printer=%zu ended=%d\n",
                 static_cast<int>(script.bureau), outcome.captured ? 1 : 0, outcome.window.size(), outcome.file.size(),
                 outcome.printer.size(), outcome.progress.find("PROGRAM ENDED") != std::string::npos ? 1 : 0);
  }
  return 0;
}

}  // namespace burolink
