// The PostScript job of "Credit.rpt" through the real printer layer into
// /dev/null, beside enscript, a2ps and paps turning the same file into
// PostScript into /dev/null, in one run. items_per_second is lines a second.
// Peak memory here is the job's growth of this process's peak (the kernel's
// peak is reset first). A peer spawned from this large process would report
// this process's peak as its own, so bench/postscript_peers.sh measures each
// peer, and burolink --postscript, as its own process from a small parent.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "SampleReport.h"
#include "printer/LinuxPrinter.h"
#include "print/PostScript.h"
#include "support/TestPlatform.h"

extern char** environ;

namespace burolink {


namespace {


struct Report {
  TempDir dir;
  std::string path;
  explicit Report(long lines) : path(dir.file("Credit.rpt")) { writeSampleReport(path, lines); }
};

Report& reportOf(long lines) {
  static std::map<long, Report*> made;
  Report*& report = made[lines];
  if (!report) report = new Report(lines);  // kept for the whole run
  return *report;
}

long statusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == field) {
      long kb = 0;
      status >> kb;
      return kb;
    }
  }
  return -1;
}

// Lets the kernel's peak resident set start again from the present size.
void resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

bool onPath(const std::string& tool) {
  std::string command = "command -v " + tool + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Runs argv with standard output to /dev/null; the child's own usage in `usage`.
int runTool(const std::vector<std::string>& args, rusage& usage) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (wait4(pid, &status, 0, &usage) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double cpuSeconds(const rusage& usage) {
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_PostScriptJobToDevNull(benchmark::State& state) {
  const long lines = state.range(0);
  Report& report = reportOf(lines);
  TestPlatform t;
  LinuxPrinter printer("/dev/null");
  long startKb = statusKb("VmRSS:");
  resetPeak();
  for (auto _ : state) {
    if (printReportPostScript(printer, t.clock, report.dir.path()) != 0) state.SkipWithError("printing failed");
  }
  state.SetItemsProcessed(state.iterations() * lines);
  long peakKb = statusKb("VmHWM:");
  state.counters["start_kb"] = static_cast<double>(startKb);
  state.counters["peak_growth_kb"] = static_cast<double>(peakKb - startKb);
  state.counters["process_peak_kb"] = static_cast<double>(peakKb);
}
BENCHMARK(BM_PostScriptJobToDevNull)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same process doing no job: what the benchmark harness itself holds.
void BM_HarnessAlone(benchmark::State& state) {
  for (auto _ : state) benchmark::ClobberMemory();
  state.counters["process_peak_kb"] = static_cast<double>(statusKb("VmHWM:"));
}
BENCHMARK(BM_HarnessAlone)->Iterations(1);

// One peer: each iteration is one run of the tool on the report; the time is
// the child's wall time.
void runPeer(benchmark::State& state, const std::string& tool,
             std::vector<std::string> (*argsFor)(const std::string& path)) {
  if (!onPath(tool)) {
    state.SkipWithError((tool + " is not installed (apt-get install " + tool + ")").c_str());
    return;
  }
  const long lines = state.range(0);
  Report& report = reportOf(lines);
  const std::vector<std::string> args = argsFor(report.path);
  double cpu = 0;
  for (auto _ : state) {
    rusage usage{};
    auto began = std::chrono::steady_clock::now();
    int status = runTool(args, usage);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    state.SetIterationTime(took.count());
    if (status != 0) {
      state.SkipWithError((tool + " failed").c_str());
      return;
    }
    cpu += cpuSeconds(usage);
  }
  state.SetItemsProcessed(state.iterations() * lines);
  state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
}

std::vector<std::string> enscriptArgs(const std::string& path) {
  return {"enscript", "-q", "-B", "-p", "-", path};
}
std::vector<std::string> a2psArgs(const std::string& path) {
  return {"a2ps", "-q", "-1", "-B", "--borders=no", "-o", "-", path};
}
std::vector<std::string> papsArgs(const std::string& path) { return {"paps", path}; }

void BM_PeerEnscript(benchmark::State& state) { runPeer(state, "enscript", enscriptArgs); }
void BM_PeerA2ps(benchmark::State& state) { runPeer(state, "a2ps", a2psArgs); }
void BM_PeerPaps(benchmark::State& state) { runPeer(state, "paps", papsArgs); }

BENCHMARK(BM_PeerEnscript)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerA2ps)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
// paps lays out every line with Pango: one run of a million lines takes minutes.
BENCHMARK(BM_PeerPaps)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace burolink
