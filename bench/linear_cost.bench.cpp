// Waiting for a text and capturing a report cost the same per byte however
// much came before: 10 MB must take at most 11 times as long as 1 MB. The
// bytes come from memory, so the line is never the bottleneck; memmem over
// the same bytes is the floor each is compared with.
// bench/linear_cost.sh runs these and prints the ratios.
#include <algorithm>
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#include "config/ConfigView.h"
#include "bureau/CallSteps.h"
#include "bureau/ReportOutputs.h"
#include "config/ConfigFile.h"
#include "config/ConfigRecord.h"
#include "modem/ModemLink.h"
#include "support/TestPlatform.h"

namespace burolink {

namespace {

constexpr long megabyte = 1000 * 1000;

// A serial port whose receive buffer is a block of memory, refilled on rewind.
class MemorySerial : public SerialDriver {
 public:
  explicit MemorySerial(const std::string& bytes) : bytes_(bytes) {}
  void rewind() { at_ = 0; }
  std::size_t taken() const { return at_; }

  int openPort(int, const LineFormat&) override { return 0; }
  void closePort() override {}
  void flushInput() override {}
  int dataWaiting() override { return at_ < bytes_.size() ? 1 : 0; }
  int readChar() override {
    return at_ < bytes_.size() ? static_cast<unsigned char>(bytes_[at_++]) : 0;
  }
  // As the termios driver: up to a ring's worth a call.
  int readBlock(unsigned char* into, int most) override {
    std::size_t taken = std::min<std::size_t>({static_cast<std::size_t>(most), 2048, bytes_.size() - at_});
    std::memcpy(into, bytes_.data() + at_, taken);
    at_ += taken;
    return static_cast<int>(taken);
  }
  void putBack(const unsigned char*, int count) override { at_ -= static_cast<std::size_t>(count); }
  int sendText(const std::string&) override { return 0; }
  void setCarrierWatch(CarrierWatch) override {}
  int carrierLost() override { return 0; }
  void setDtr(bool) override {}
  bool isOpen() const override { return true; }
  int lastError() const override { return 0; }

 private:
  const std::string& bytes_;
  std::size_t at_ = 0;
};

// Report-like text: 80-byte lines that often start like the target without
// being it, so the matcher falls back all the time.
std::string reportText(long bytes, const std::string& last) {
  static const std::string line =
      "END OF REPOR  SMITH, JOHN Q  SSN 123-45-6789  ACCT 00012345  HIGH 12500  END\r\n";
  std::string text;
  text.reserve(static_cast<std::size_t>(bytes) + last.size());
  while (static_cast<long>(text.size() + line.size()) <= bytes) text += line;
  text.append(static_cast<std::size_t>(bytes) - text.size(), ' ');
  text += last;
  return text;
}

const std::string& textOf(long megabytes, const std::string& last) {
  static std::string small1, large10;
  std::string& text = megabytes == 1 ? small1 : large10;
  if (text.empty() || text.compare(text.size() - last.size(), last.size(), last) != 0)
    text = reportText(megabytes * megabyte, last);
  return text;
}

void setBytes(benchmark::State& state, std::size_t perIteration) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * perIteration));
}

void BM_WaitForText(benchmark::State& state) {
  const std::string target = "ENTER INQUIRY";
  const std::string& text = textOf(state.range(0), target);
  MemorySerial serial(text);
  TestPlatform t(&serial);
  for (auto _ : state) {
    serial.rewind();
    if (!waitForText(t.call(), target, 360, "CONNECTED")) state.SkipWithError("target not seen");
  }
  if (serial.taken() != text.size()) state.SkipWithError("stopped before the end");
  setBytes(state, text.size());
}
BENCHMARK(BM_WaitForText)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_CaptureReport(benchmark::State& state) {
  const std::string marker = "END OF REPORT";
  const std::string& text = textOf(state.range(0), marker);
  MemorySerial serial(text);
  TestPlatform t(&serial);
  t.app.vars.captureToFile = true;  // "/FILE": the report goes to Credit.rpt only
  ConfigRecord config{};
  setDefaultConfig(config);
  config.postScriptPrinter = fileFlag(false);
  long long fileBytes = 0;
  for (auto _ : state) {
    serial.rewind();
    ReportOutputs out(t.call());
    out.open(viewOf(config), Bureau::equifax);
    captureReport(t.call(), viewOf(config), out, marker, 360, "GOT REPORT", t.clock.secondsSinceMidnight());
    state.PauseTiming();
    fileBytes = static_cast<long long>(t.dir.read(reportFileName).size());
    state.ResumeTiming();
  }
  if (fileBytes != static_cast<long long>(text.size()))
    state.SkipWithError(("Credit.rpt is not whole: " + std::to_string(fileBytes) + " of " + std::to_string(text.size())).c_str());
  setBytes(state, text.size());
}
BENCHMARK(BM_CaptureReport)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The floor: one library search over the same bytes, with nothing else done.
void BM_MemmemFloor(benchmark::State& state) {
  const std::string target = "ENTER INQUIRY";
  const std::string& text = textOf(state.range(0), target);
  for (auto _ : state) {
    const void* found = memmem(text.data(), text.size(), target.data(), target.size());
    benchmark::DoNotOptimize(found);
  }
  setBytes(state, text.size());
}
BENCHMARK(BM_MemmemFloor)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace burolink
