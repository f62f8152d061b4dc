// The PostScript job of a captured report, against enscript turning the same
// file into PostScript, in the same run. Lines per second are the figure to
// compare (items_per_second); bench/postscript_bench.sh adds peak memory.
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "SampleReport.h"
#include "print/PostScript.h"
#include "support/TestPlatform.h"

namespace burolink {

namespace {

// Takes the job and counts it, as a printer that is never the bottleneck.
class CountingPrinter : public Printer {
 public:
  int check() override { return 0; }
  int openJob() override {
    open_ = true;
    return 0;
  }
  int write(const char*, std::size_t length) override {
    bytes += length;
    return 0;
  }
  int closeJob() override {
    open_ = false;
    return 0;
  }
  bool jobOpen() const override { return open_; }
  std::size_t bytes = 0;

 private:
  bool open_ = false;
};


struct ReportFile {
  TempDir dir;
  long lines;
  explicit ReportFile(long count) : lines(count) { writeSampleReport(dir.file("Credit.rpt"), count); }
};

ReportFile& reportOf(long lines) {
  static ReportFile small(100000);
  static ReportFile large(1000000);
  return lines == small.lines ? small : large;
}

void BM_BurolinkPostScript(benchmark::State& state) {
  ReportFile& report = reportOf(state.range(0));
  TestPlatform t;
  CountingPrinter printer;
  for (auto _ : state) {
    if (printReportPostScript(printer, t.clock, report.dir.path()) != 0) state.SkipWithError("printing failed");
  }
  state.SetItemsProcessed(state.iterations() * report.lines);
  state.counters["job_bytes"] = static_cast<double>(printer.bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BurolinkPostScript)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_Enscript(benchmark::State& state) {
  if (std::system("command -v enscript >/dev/null 2>&1") != 0) {
    state.SkipWithError("enscript is not installed (apt-get install enscript)");
    return;
  }
  ReportFile& report = reportOf(state.range(0));
  std::string command = "enscript -q -B -p /dev/null '" + report.dir.file("Credit.rpt") + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("enscript failed");
  }
  state.SetItemsProcessed(state.iterations() * report.lines);
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  state.counters["peak_kb"] = static_cast<double>(children.ru_maxrss);
}
BENCHMARK(BM_Enscript)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace burolink
