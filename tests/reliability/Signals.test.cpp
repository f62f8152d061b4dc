// SIGTERM, SIGHUP, SIGINT and signals that end a process by default
// (SIGUSR1, SIGXCPU) reach the real program in the middle of a capture from
// burosim: the line is given up (the lock file gone, the modem back in
// command state), "Credit.rpt" keeps every byte the program had read from the
// line, the terminal is left cooked and the exit status names the signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <ostream>
#include <string>

#include "Sim.h"
#include "journal/CallJournal.h"
#include "system/Files.h"
#include "print/ReportFiles.h"
#include "reliability/RealProgram.h"

namespace burolink {

namespace {

using namespace realprogram;
using std::string;

struct SignalCase {
  int number;
  const char* name;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

// Twelve numbered lines, then one long run without a line end, so that a
// signal in the run finds bytes that no line end has pushed out yet.
string slowReport() {
  string run;
  for (int i = 0; run.size() < 3000; ++i) run += "RUN" + std::to_string(i) + "-";
  return generatedReportLines(12) + run + crLf + generatedReportLines(3);
}

// What one run showed: the program had `onDisk` bytes of "Credit.rpt" on
// disk, then read `readSince` more from the line before the signal came.
struct SignalRun {
  string kept;  // "Credit.rpt" after the program ended
  string whole;  // what a finished capture would have held
  std::size_t onDisk = 0;
  long long readSince = 0;
};

// An Equifax call pulled slowly with /FILE, started and under way.
struct SlowFileCall {
  TempDir dir;
  string whole;  // what a finished capture would hold
  std::unique_ptr<BurosimProcess> sim;
  TmuxSession tmux;
  int pid = 0;

  void start() {
    writeDemoConfig(dir);
    const string report = slowReport();
    dir.write("report.txt", report);
    whole = reportHeader() + crLf + report + "END OF REPORT";
    string simError;
    sim = startBurosim({"--link", dir.file("modem"), "--log", dir.file("sent.log"), "--quick",
                        "--pace", "300", "--report-file", dir.file("report.txt")},
                       simError);
    ASSERT_TRUE(sim) << simError;
    ASSERT_TRUE(tmux.start(shellQuote(BUROLINK_BINARY) + " /FILE",
                           programOptions(dir, dir.file("modem"), dir.file("printer.txt"))))
        << tmux.lastError();
    string why = startEquifaxCall(tmux);
    ASSERT_TRUE(why.empty()) << why;
    pid = tmux.programPid();
    ASSERT_GT(pid, 0);
  }
};

// Pulls the Equifax report slowly with /FILE and sends the signal in the
// long run; checks everything but how much of the run was kept.
void signalDuringCapture(const SignalCase& signal, SignalRun& run) {
  SlowFileCall slow;
  slow.start();
  if (::testing::Test::HasFatalFailure()) return;
  TempDir& dir = slow.dir;
  TmuxSession& tmux = slow.tmux;
  const int pid = slow.pid;
  run.whole = slow.whole;
  const string rpt = dir.file("Credit.rpt");
  const string lock = lockFileFor(slow.sim->device());
  ASSERT_FALSE(lock.empty()) << "no writable lock directory";

  // The twelfth line on disk: the capture is well under way, and the run
  // without line ends comes next.
  const string twelve = run.whole.substr(0, run.whole.find("RUN0-"));
  ASSERT_TRUE(waitUntil([&] { return captureSoFar(pid, dir.path()).size() >= twelve.size(); }, 60))
      << "the capture did not get going\n" << tmux.capture();
  EXPECT_EQ(std::stoi(readWhole(lock)), pid) << "the program holds the line's lock file";
  EXPECT_FALSE(fileExists(rpt)) << "Credit.rpt is published only once the capture ends";
  // On disk first, then what the program has read: everything read after
  // this belongs on top of what is on disk now.
  run.onDisk = captureSoFar(pid, dir.path()).size();
  const long long readBefore = bytesReadBy(pid);
  ASSERT_GE(readBefore, 0) << "cannot read /proc/" << pid << "/io";
  ASSERT_TRUE(waitUntil([&] { return bytesReadBy(pid) >= readBefore + 200; }, 30))
      << "no more bytes from the line\n" << tmux.capture();
  run.readSince = bytesReadBy(pid) - readBefore;
  ASSERT_EQ(kill(pid, signal.number), 0);

  ASSERT_TRUE(tmux.waitForExit(20)) << "the program did not end of " << signal.name << "\n"
                                    << tmux.capture();
  EXPECT_EQ(tmux.exitStatus(), 128 + signal.number);
  EXPECT_TRUE(terminalIsCooked(tmux.terminalSettings())) << tmux.terminalSettings();
  EXPECT_FALSE(fileExists(lock)) << lock << " was left behind";

  run.kept = readWhole(rpt);
  ASSERT_FALSE(run.kept.empty());
  EXPECT_EQ(run.kept.compare(0, reportHeader().size(), reportHeader()), 0) << "no header";
  ASSERT_LE(run.kept.size(), run.whole.size());
  EXPECT_EQ(run.kept, run.whole.substr(0, run.kept.size())) << "not a prefix of the report";
  EXPECT_GE(run.kept.size(), run.onDisk) << "lines already on disk were lost";
  EXPECT_LT(run.kept.size(), run.whole.size()) << "the report cannot have ended";

  // The call cut off by the signal is still in the journal, as such.
  CallRecord call;
  string journal = readWhole(dir.file(journalFileName));
  ASSERT_TRUE(parseJournalLine(journal.substr(0, journal.find('\n')), call)) << journal;
  EXPECT_EQ(journal.find('\n'), journal.size() - 1) << "one line per call";
  EXPECT_EQ(call.result, "PROGRAM ENDED");
  EXPECT_TRUE(call.incomplete);
  EXPECT_EQ(call.kept, loginReportFileName(files::fileLogin()));
  EXPECT_EQ(readWhole(dir.file(call.kept)), run.kept) << "the login's own file is the same report";
  EXPECT_EQ(call.device, dir.file("modem"));
  EXPECT_GE(call.bytes, static_cast<long>(run.kept.size() - reportHeader().size() - crLf.size()));

  // burosim took the close for a dropped DTR: its modem takes commands again.
  string answer = askModem(slow.sim->device(), "AT\r", "OK", 10);
  EXPECT_NE(answer.find("OK"), string::npos) << ::testing::PrintToString(answer);
}

class Signals : public ::testing::TestWithParam<SignalCase> {
 protected:
  void SetUp() override {
    if (!burosimBinary) GTEST_SKIP() << "burosim is not built";
    if (!TmuxSession::available()) GTEST_SKIP() << TmuxSession::missingMessage();
  }
};

// The run's bytes have no line end to push them out of the outputs' buffer:
// the emergency shutdown must write them.
TEST_P(Signals, DuringTheCaptureGiveUpTheLineRestoreTheTerminalAndKeepEveryByteRead) {
  SignalRun run;
  signalDuringCapture(GetParam(), run);
  if (HasFatalFailure()) return;
  EXPECT_GE(run.kept.size(), run.onDisk + static_cast<std::size_t>(run.readSince))
      << "bytes the program had read from the line are missing: " << run.onDisk << " on disk, "
      << run.readSince << " more read, " << run.kept.size() << " kept; the end kept: "
      << ::testing::PrintToString(run.kept.substr(run.kept.size() > 40 ? run.kept.size() - 40 : 0));
}

// Streamed to the printer, a report cut off by the signal ends in the mark
// that says so, and the journal calls it incomplete.
TEST(SignalsWhilePrinting, APrintoutCutOffEndsInTheIncompleteMark) {
  if (!burosimBinary) GTEST_SKIP() << "burosim is not built";
  if (!TmuxSession::available()) GTEST_SKIP() << TmuxSession::missingMessage();
  TempDir dir;
  writeDemoConfig(dir);
  dir.write("report.txt", slowReport());
  const string printer = dir.file("printer.txt");
  string simError;
  auto sim = startBurosim({"--link", dir.file("modem"), "--quick", "--pace", "300",
                           "--report-file", dir.file("report.txt")},
                          simError);
  ASSERT_TRUE(sim) << simError;
  TmuxSession tmux;
  ASSERT_TRUE(tmux.start(shellQuote(BUROLINK_BINARY), programOptions(dir, dir.file("modem"), printer)))
      << tmux.lastError();
  string why = startEquifaxCall(tmux);
  ASSERT_TRUE(why.empty()) << why;
  const int pid = tmux.programPid();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(waitUntil([&] { return readWhole(printer).find("RUN0-") != string::npos ||
                                     readWhole(printer).size() > 600; }, 60))
      << "the printout did not get going\n" << tmux.capture();
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_TRUE(tmux.waitForExit(20)) << tmux.capture();
  EXPECT_EQ(tmux.exitStatus(), 128 + SIGTERM);

  const string printed = readWhole(printer);
  const string mark = "\r\n*** REPORT INCOMPLETE: PROGRAM ENDED ***\r\n\f";
  ASSERT_GE(printed.size(), mark.size());
  EXPECT_EQ(printed.substr(printed.size() - mark.size()), mark)
      << ::testing::PrintToString(printed.substr(printed.size() > 80 ? printed.size() - 80 : 0));
  EXPECT_EQ(printed.find("END OF REPORT"), string::npos);
  EXPECT_EQ(printed.find("*** REPORT INCOMPLETE"), printed.size() - mark.size() + 2) << "marked once";

  CallRecord call;
  string journal = readWhole(dir.file(journalFileName));
  ASSERT_TRUE(parseJournalLine(journal.substr(0, journal.find('\n')), call)) << journal;
  EXPECT_EQ(call.result, "PROGRAM ENDED");
  EXPECT_TRUE(call.incomplete);
  EXPECT_EQ(call.kept, "printer");
}

// A crash in the middle of a capture (SIGSEGV, as a fault would raise it):
// no shutdown runs, but what the capture had on disk is published all the
// same, a prefix of the report under both names.
TEST(SignalsWhileCapturing, ACrashStillPublishesWhatWasOnDisk) {
  if (!burosimBinary) GTEST_SKIP() << "burosim is not built";
  if (!TmuxSession::available()) GTEST_SKIP() << TmuxSession::missingMessage();
  SlowFileCall call;
  call.start();
  if (HasFatalFailure()) return;
  const TempDir& dir = call.dir;
  TmuxSession& tmux = call.tmux;
  const int pid = call.pid;
  const string& whole = call.whole;
  ASSERT_TRUE(waitUntil([&] { return captureSoFar(pid, dir.path()).size() > 600; }, 60))
      << "the capture did not get going\n" << tmux.capture();
  const std::size_t onDisk = captureSoFar(pid, dir.path()).size();
  ASSERT_EQ(kill(pid, SIGSEGV), 0);
  ASSERT_TRUE(tmux.waitForExit(20)) << tmux.capture();
  EXPECT_EQ(tmux.exitStatus(), 128 + SIGSEGV);
  for (const string& name : {string(reportFileName), loginReportFileName(files::fileLogin())}) {
    string kept = readWhole(dir.file(name));
    EXPECT_GE(kept.size(), onDisk) << name << ": what was on disk was lost";
    EXPECT_LT(kept.size(), whole.size()) << name;
    EXPECT_EQ(kept, whole.substr(0, kept.size())) << name << ": not a prefix of the report";
  }
}

INSTANTIATE_TEST_SUITE_P(Capture, Signals,
                         ::testing::Values(SignalCase{SIGTERM, "SIGTERM"}, SignalCase{SIGHUP, "SIGHUP"},
                                           SignalCase{SIGINT, "SIGINT"}, SignalCase{SIGUSR1, "SIGUSR1"},
                                           SignalCase{SIGXCPU, "SIGXCPU"}),
                         [](const ::testing::TestParamInfo<SignalCase>& param) {
                           return string(param.param.name);
                         });

}  // namespace

}  // namespace burolink
