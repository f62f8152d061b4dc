// The real program on the real serial path: burosim's pseudo-terminal as
// COM2 through the termios driver. The far end vanishes (burosim killed) at
// each stage of a call, the port is held by someone else, the path is
// missing, and a 10 MB report comes as fast as the pseudo-terminal goes.
// Whatever happens, the user is told, the program goes back to the form and
// ends normally.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <ostream>
#include <string>

#include "Sim.h"
#include "reliability/RealProgram.h"

namespace burolink {

namespace {

using namespace realprogram;
using std::string;

class RealLine : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!burosimBinary) GTEST_SKIP() << "burosim is not built";
    if (!TmuxSession::available()) GTEST_SKIP() << TmuxSession::missingMessage();
    writeDemoConfig(dir);
  }

  bool startProgram(TmuxSession& tmux, const string& com2) {
    return tmux.start(shellQuote(BUROLINK_BINARY) + " /FILE",
                      programOptions(dir, com2, dir.file("printer.txt")));
  }

  TempDir dir;
};

// ---- The far end vanishing ------------------------------------------------

enum class Stage { dialWait, promptWait, capture };

struct VanishCase {
  Stage stage;
  const char* name;
};

void PrintTo(const VanishCase& c, std::ostream* os) { *os << c.name; }

class FarEndVanishes : public RealLine, public ::testing::WithParamInterface<VanishCase> {};

TEST_P(FarEndVanishes, ThenTheCallEndsAndTheFormComesBack) {
  const Stage stage = GetParam().stage;
  std::vector<string> args = {"--link", dir.file("modem"), "--log", dir.file("sent.log"), "--quick"};
  if (stage == Stage::dialWait) args.insert(args.end(), {"--connect-delay", "600"});
  if (stage == Stage::promptWait) args.insert(args.end(), {"--no-prompt", "equifax:1"});
  if (stage == Stage::capture) args.insert(args.end(), {"--pace", "300", "--report-lines", "200"});
  string simError;
  auto sim = startBurosim(args, simError);
  ASSERT_TRUE(sim) << simError;
  const string device = sim->device();

  TmuxSession tmux;
  ASSERT_TRUE(startProgram(tmux, dir.file("modem"))) << tmux.lastError();
  string why = startEquifaxCall(tmux);
  ASSERT_TRUE(why.empty()) << why;
  const int programPid = tmux.programPid();
  ASSERT_TRUE(lockedBy(device, programPid)) << "the program holds the line while it calls";
  ProgressWatch progress(tmux);

  // Into the stage, by what crossed the line or reached the disk.
  const string dialLine = "ATDT                     1-800-555-0101";
  auto sent = [&] { return readWhole(dir.file("sent.log")); };
  switch (stage) {
    case Stage::dialWait:
      ASSERT_TRUE(waitUntil([&] { return sent().find(dialLine) != string::npos; }, 30)) << sent();
      break;
    case Stage::promptWait:
      // The line end after CONNECT, then a wake-up: the program waits for "-ON".
      ASSERT_TRUE(waitUntil(
          [&] {
            string s = sent();
            std::size_t at = s.find(dialLine);
            return at != string::npos && s.find("\r\n\r\n\r\n", at) != string::npos;
          },
          30))
          << ::testing::PrintToString(sent());
      break;
    case Stage::capture:
      ASSERT_TRUE(waitUntil([&] { return captureSoFar(programPid, dir.path()).size() > 1000; }, 60))
          << tmux.capture();
      break;
  }
  const std::size_t keptBefore = captureSoFar(programPid, dir.path()).size();
  ASSERT_EQ(kill(sim->pid(), SIGKILL), 0);
  sim->waitForExit(10);

  switch (stage) {
    case Stage::dialWait:
      // The dial loop redials until ESC: a try runs out, the next one starts.
      ASSERT_TRUE(progress.until("Dialing, Try # 2", 90)) << progress.seen << tmux.capture();
      EXPECT_TRUE(progress.showed("TIMEOUT")) << progress.seen;
      // Past the second before the number goes out: ESC then meets the wait
      // for the answer (a key typed earlier ends the try before it dials).
      sleepSeconds(1.5);
      tmux.sendKeys({"Escape"});
      ASSERT_TRUE(progress.untilTheCallEnds(60)) << progress.seen << tmux.capture();
      EXPECT_TRUE(progress.showed("USER ABORTED")) << progress.seen;
      break;
    case Stage::promptWait:
      ASSERT_TRUE(progress.untilTheCallEnds(90)) << progress.seen << tmux.capture();
      EXPECT_TRUE(progress.showed("TIMEOUT")) << progress.seen;
      break;
    case Stage::capture: {
      ASSERT_TRUE(progress.untilTheCallEnds(90)) << progress.seen << tmux.capture();
      EXPECT_TRUE(progress.showed("LOST CARRIER")) << progress.seen;
      EXPECT_FALSE(progress.showed("GOT REPORT")) << progress.seen;
      string kept = readWhole(dir.file("Credit.rpt"));
      string whole = reportHeader() + crLf + generatedReportLines(200) + "END OF REPORT";
      EXPECT_GE(kept.size(), keptBefore);
      EXPECT_LT(kept.size(), whole.size());
      EXPECT_EQ(kept, whole.substr(0, kept.size())) << "what arrived is kept, in order";
      break;
    }
  }
  EXPECT_FALSE(lockedBy(device, programPid)) << "the lock of the vanished line was left";
  why = leaveFromTheForm(tmux);
  EXPECT_TRUE(why.empty()) << why;
}

INSTANTIATE_TEST_SUITE_P(AtEachStage, FarEndVanishes,
                         ::testing::Values(VanishCase{Stage::dialWait, "DialWait"},
                                           VanishCase{Stage::promptWait, "PromptWait"},
                                           VanishCase{Stage::capture, "Capture"}),
                         [](const ::testing::TestParamInfo<VanishCase>& param) {
                           return string(param.param.name);
                         });

// ---- A port the program cannot have -------------------------------------

// The failure dialog with the driver's number; a key, and the form is back.
void expectRefusedWith(TmuxSession& tmux, const string& number) {
  string why = startEquifaxCall(tmux);
  ASSERT_TRUE(why.empty()) << why;
  const string message = "ERROR! MODEM NOT RESPONDING ERROR #  " + number + " ";
  ASSERT_TRUE(tmux.waitFor(message, 30)) << tmux.capture();
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForGone(message, 30)) << tmux.capture();
  why = leaveFromTheForm(tmux);
  EXPECT_TRUE(why.empty()) << why;
}

TEST_F(RealLine, PortHeldByAnotherProcessWithFlockIsRefusedWith55) {
  string simError;
  auto sim = startBurosim({"--link", dir.file("modem"), "--quick"}, simError);
  ASSERT_TRUE(sim) << simError;
  int holder = openRawDevice(sim->device());
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  {
    TmuxSession tmux;
    ASSERT_TRUE(startProgram(tmux, dir.file("modem"))) << tmux.lastError();
    expectRefusedWith(tmux, "55");
  }
  close(holder);
  EXPECT_FALSE(fileExists(lockFileFor(sim->device()))) << "the refused program left its lock file";
}

TEST_F(RealLine, PortWithTheLockFileOfALiveProcessIsRefusedWith55AndTheLockKept) {
  string simError;
  auto sim = startBurosim({"--link", dir.file("modem"), "--quick"}, simError);
  ASSERT_TRUE(sim) << simError;
  const string lock = lockFileFor(sim->device());
  ASSERT_FALSE(lock.empty());
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));  // this test is alive
  {
    std::FILE* f = std::fopen(lock.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
  }
  {
    TmuxSession tmux;
    ASSERT_TRUE(startProgram(tmux, dir.file("modem"))) << tmux.lastError();
    expectRefusedWith(tmux, "55");
  }
  EXPECT_EQ(readWhole(lock), text) << "another process's lock must stay as it was";
  std::remove(lock.c_str());
}

// A pool of two modems whose first another program holds (its lock file
// names this live test): the call takes the second, quietly.
TEST_F(RealLine, APoolPassesOverALockedDeviceToTheNextLine) {
  std::vector<std::unique_ptr<BurosimProcess>> modems;
  for (const char* link : {"modem1", "modem2"}) {
    string simError;
    modems.push_back(startBurosim({"--link", dir.file(link), "--log", dir.file(string(link) + ".log"), "--quick"},
                                  simError));
    ASSERT_TRUE(modems.back()) << simError;
  }
  const string lock = lockFileFor(modems[0]->device());
  ASSERT_FALSE(lock.empty());
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
  {
    std::FILE* f = std::fopen(lock.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
  }
  TmuxSession tmux;
  ASSERT_TRUE(startProgram(tmux, dir.file("modem1") + "," + dir.file("modem2"))) << tmux.lastError();
  string why = startEquifaxCall(tmux);
  ASSERT_TRUE(why.empty()) << why;
  ProgressWatch progress(tmux);
  ASSERT_TRUE(progress.untilTheCallEnds(120)) << progress.seen << tmux.capture();
  why = leaveFromTheForm(tmux);
  std::remove(lock.c_str());
  ASSERT_TRUE(why.empty()) << why;
  EXPECT_TRUE(progress.showed("LINE 2 OF 2")) << progress.seen;
  EXPECT_TRUE(progress.showed("GOT REPORT")) << progress.seen;
  EXPECT_FALSE(progress.showed("ERROR")) << progress.seen;
  string calls = readWhole(dir.file("BUROLINK.log"));
  EXPECT_NE(calls.find("\"device\":\"" + dir.file("modem2") + "\""), string::npos) << calls;
  EXPECT_EQ(readWhole(dir.file("modem1.log")).find("AT"), string::npos) << "the held modem was not touched";
}

TEST_F(RealLine, MissingDeviceIsRefusedWith53) {
  TmuxSession tmux;
  ASSERT_TRUE(startProgram(tmux, dir.file("no-such-device"))) << tmux.lastError();
  expectRefusedWith(tmux, "53");
}

// ---- Load ----------------------------------------------------------------

// FNV-1a, 64 bits: enough to tell two 10 MB streams apart.
std::uint64_t checksum(const string& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// burosim sends 10 MB as fast as the pseudo-terminal takes them and keeps
// sending through XOFF: every byte reaches "Credit.rpt" in order, or the
// screen says the report is incomplete.
TEST_F(RealLine, TenMegabytesIgnoringXoffReachCreditRptWholeOrTheLossIsShown) {
  const long size = 10L * 1024 * 1024;
  string simError;
  auto sim = startBurosim({"--link", dir.file("modem"), "--quick", "--pace", "0",
                                        "--ignore-xoff", "--report-bytes", std::to_string(size)}, simError);
  ASSERT_TRUE(sim) << simError;
  TmuxSession tmux;
  ASSERT_TRUE(startProgram(tmux, dir.file("modem"))) << tmux.lastError();
  string why = startEquifaxCall(tmux);
  ASSERT_TRUE(why.empty()) << why;
  ProgressWatch progress(tmux);
  auto began = std::chrono::steady_clock::now();
  ASSERT_TRUE(progress.untilTheCallEnds(280)) << progress.seen << tmux.capture();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

  const string expected = reportHeader() + crLf + generatedReportBytes(size) + "END OF REPORT";
  string kept = readWhole(dir.file("Credit.rpt"));
  bool whole = kept.size() == expected.size() && checksum(kept) == checksum(expected) && kept == expected;
  bool lossShown = progress.showed("LINE OVERRUN - REPORT INCOMPLETE") ||
                   progress.showed("LOST CARRIER") || progress.showed("TIMEOUT");
  std::printf("[ figures  ] %ld report bytes; Credit.rpt %zu bytes, checksum %s; call %.1f s%s\n",
              size, kept.size(), checksum(kept) == checksum(expected) ? "equal" : "different",
              seconds, lossShown ? "; loss shown" : "");
  EXPECT_TRUE(whole || lossShown) << "kept " << kept.size() << " of " << expected.size()
                                  << " bytes and nothing said so:\n" << progress.seen;
  if (whole) {
    EXPECT_TRUE(progress.showed("GOT REPORT")) << progress.seen;
  }
  why = leaveFromTheForm(tmux);
  EXPECT_TRUE(why.empty()) << why;
}

// A file-size limit reached during the capture: the write fails and is told,
// where SIGXFSZ used to end the program with the terminal raw and the lock
// file left behind.
TEST_F(RealLine, AFileSizeLimitDuringTheCaptureIsToldAndTheProgramGoesOn) {
  string simError;
  auto sim = startBurosim({"--link", dir.file("modem"), "--quick", "--pace", "0",
                           "--report-bytes", "65536"}, simError);
  ASSERT_TRUE(sim) << simError;
  const string lock = lockFileFor(sim->device());
  TmuxSession tmux;
  const string command = "ulimit -f 8; exec " + shellQuote(BUROLINK_BINARY) + " /FILE";
  ASSERT_TRUE(tmux.start("sh -c " + shellQuote(command),
                         programOptions(dir, dir.file("modem"), dir.file("printer.txt"))))
      << tmux.lastError();
  string why = startEquifaxCall(tmux);
  ASSERT_TRUE(why.empty()) << why;
  ProgressWatch progress(tmux);
  ASSERT_TRUE(progress.untilTheCallEnds(60)) << progress.seen << tmux.capture();
  EXPECT_TRUE(progress.showed("CANNOT WRITE CREDIT.RPT - REPORT INCOMPLETE")) << progress.seen;
  const string kept = readWhole(dir.file("Credit.rpt"));
  EXPECT_GT(kept.size(), 0u);
  EXPECT_LT(kept.size(), 65536u);
  EXPECT_FALSE(fileExists(lock)) << lock << " was left behind";
  why = leaveFromTheForm(tmux);
  EXPECT_TRUE(why.empty()) << why;
  EXPECT_TRUE(terminalIsCooked(tmux.terminalSettings())) << tmux.terminalSettings();
}

// A printer that stops reading: a FIFO whose reader never reads. ESC and a
// termination signal are answered at once, well inside the 30 s the printer
// is given, and the report is kept in "Credit.rpt" as for any printer fault.
TEST_F(RealLine, APrinterThatStopsReadingGivesWayToEscAndToSigterm) {
  for (bool bySignal : {false, true}) {
    SCOPED_TRACE(bySignal ? "SIGTERM" : "ESC");
    TempDir here;
    writeDemoConfig(here);
    const string fifo = here.file("lp.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // never reads
    ASSERT_GE(reader, 0);
    string simError;
    auto sim = startBurosim({"--link", here.file("modem"), "--quick", "--pace", "0",
                             "--report-bytes", "400000"}, simError);
    ASSERT_TRUE(sim) << simError;
    TmuxSession tmux;
    ASSERT_TRUE(tmux.start(shellQuote(BUROLINK_BINARY), programOptions(here, here.file("modem"), fifo)))
        << tmux.lastError();
    string why = startEquifaxCall(tmux);
    ASSERT_TRUE(why.empty()) << why;
    // The pipe is full: the printer takes nothing more. How much a full
    // pipe holds depends on the sizes of the writes (it fills page by page,
    // and a line end at a pause in the report sends a part block), so full
    // is when it has stopped growing.
    int queuedAtStall = 0;
    auto grewAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([&] {
      int queued = 0;
      if (ioctl(reader, FIONREAD, &queued) != 0) return false;
      auto now = std::chrono::steady_clock::now();
      if (queued != queuedAtStall) {
        queuedAtStall = queued;
        grewAt = now;
      }
      return queued >= 16384 && now - grewAt > std::chrono::milliseconds(1500);
    }, 30)) << queuedAtStall << " bytes in the pipe\n" << tmux.capture();
    ProgressWatch progress(tmux);
    if (bySignal) {
      ASSERT_EQ(kill(tmux.programPid(), SIGTERM), 0);
      ASSERT_TRUE(tmux.waitForExit(15)) << "still waiting for the printer\n" << tmux.capture();
      EXPECT_EQ(tmux.exitStatus(), 128 + SIGTERM);
      EXPECT_TRUE(terminalIsCooked(tmux.terminalSettings())) << tmux.terminalSettings();
    } else {
      tmux.sendKeys({"Escape"});
      ASSERT_TRUE(progress.untilTheCallEnds(15)) << "still waiting for the printer\n"
                                                 << progress.seen << tmux.capture();
      why = leaveFromTheForm(tmux);
      EXPECT_TRUE(why.empty()) << why;
    }
    const string kept = readWhole(here.file("Credit.rpt"));
    EXPECT_EQ(kept.compare(0, reportHeader().size(), reportHeader()), 0) << "not kept in Credit.rpt";
    EXPECT_GE(kept.size(), static_cast<std::size_t>(queuedAtStall));
    close(reader);
  }
}

}  // namespace

}  // namespace burolink
