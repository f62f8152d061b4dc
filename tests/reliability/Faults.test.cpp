// Faults during a bureau call against the simulated modem and bureaus: what
// the user sees and what is kept.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "bureau/ReportOutputs.h"
#include "config/ConfigFile.h"
#include "system/Files.h"
#include "support/BureauCallRig.h"
#include "support/SimHarness.h"
#include "text/TextField.h"
#include "text/TextHelpers.h"

namespace burolink {

namespace {

using std::string;

// One Equifax call on the simulated line, printing directly unless a case
// captures; every bureau sends `report`.
struct Call : BureauCallRig {
  explicit Call(const string& report) : BureauCallRig(BureauLine::simulated) {
    app().vars.captureToFile = false;
    for (Bureau k : {Bureau::equifax, Bureau::transUnion, Bureau::trw})
      sim().world.bureau(k).report = report;
  }
  void equifax() { run(Bureau::equifax, ReportType::standard); }
  string file() { return t.dir.read(reportFileName); }
  string header() { return reportHeader(callOptionsOf(app().vars)); }
  bool showed(const string& text) const {
    for (const ProgressStep& step : shown) {
      if (step.text.find(text) != string::npos) return true;
    }
    return false;
  }
  string progress() const {  // each text the progress line showed, a line each
    string all;
    for (const ProgressStep& step : shown) all += step.text + "\n";
    return all;
  }
  // Credit.rpt is the header, then the bureau's bytes from the end of its
  // ready prompt: `body` must be there whole and last, `tail` after it.
  void expectKept(const string& body, const string& tail) {
    string got = file();
    string head = header();
    ASSERT_GE(got.size(), head.size() + body.size() + tail.size());
    EXPECT_EQ(got.substr(0, head.size()), head);
    std::size_t at = got.size() - body.size() - tail.size();
    EXPECT_TRUE(got.compare(at, body.size(), body) == 0)
        << "report bytes not kept whole; after the header: "
        << ::testing::PrintToString(got.substr(head.size(), 8)) << ", the end: "
        << ::testing::PrintToString(got.substr(got.size() - 8));
    EXPECT_EQ(got.substr(got.size() - tail.size()), tail);
    EXPECT_LE(at - head.size(), 2u) << "unexpected bytes before the report";
  }
};

// The carrier drops at each stage of the call: the call ends, the port is
// closed, and what arrived of the report is in Credit.rpt.
TEST(Faults, CarrierDropAtEachStageEndsTheCallAndKeepsWhatArrived) {
  const string report = generatedReportLines(40);
  struct Case {
    const char* stage;
    double afterSeconds;  // after CONNECT, -1 unused
    long afterBytes;      // of the report, -1 unused
    bool captures;
  };
  const Case cases[] = {
      {"before the first prompt", 0.2, -1, false},
      {"after the sign-on", 1.5, -1, false},
      {"at the first report byte", -1, 0, true},
      {"in the middle of the report", -1, 1234, true},
      {"just before the end marker", -1, static_cast<long>(report.size()), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    Call call(report);
    BureauSetup& b = call.sim().world.bureau(Bureau::equifax);
    b.dropAfterSeconds = c.afterSeconds;
    b.dropAfterBytes = c.afterBytes;
    call.app().vars.captureToFile = true;
    call.equifax();
    EXPECT_FALSE(call.sim().serial.isOpen());
    EXPECT_FALSE(call.sim().log(Bureau::equifax).reportComplete);
    if (c.captures) {
      EXPECT_TRUE(call.showed("LOST CARRIER")) << call.progress();
      long sent = call.sim().log(Bureau::equifax).reportBytesSent;
      // Every report byte that reached the line is kept; the modem's own
      // result may have begun to arrive behind them.
      string kept = call.header() + "\r\n" + report.substr(0, static_cast<std::size_t>(sent));
      string got = call.file();
      ASSERT_GE(got.size(), kept.size()) << "bytes that reached the line before the drop are missing";
      EXPECT_EQ(got.substr(0, kept.size()), kept);
      EXPECT_EQ(string("\r\nNO CARRIER\r\n").rfind(got.substr(kept.size()), 0), 0u)
          << ::testing::PrintToString(got.substr(kept.size()));
    } else {
      EXPECT_TRUE(call.showed("TIMEOUT")) << call.progress();
      EXPECT_FALSE(call.t.dir.has(reportFileName));
    }
  }
}

// A printer that stops taking bytes in the middle of direct printing, and a
// printer that fails the PostScript job: the whole report is in Credit.rpt
// and the progress line says so.
TEST(Faults, PrinterFailingKeepsTheWholeReportInCreditRpt) {
  const string report = generatedReportLines(200);
  struct Case {
    const char* name;
    bool postScript;
    long failAfter;
    const char* message;
  };
  const Case cases[] = {
      {"direct printing, at the header", false, 0, "PRINTER FAILED - REPORT KEPT IN CREDIT.RPT"},
      {"direct printing, in the middle", false, 5000, "PRINTER FAILED - REPORT KEPT IN CREDIT.RPT"},
      {"PostScript job", true, 100, "PRINTING FAILED - REPORT IN CREDIT.RPT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Call call(report);
    call.config.postScriptPrinter = fileFlag(c.postScript);
    call.t.printer.failWritesAfter = c.failAfter;
    call.t.printer.writeFailure = printererror::outOfPaper;
    call.t.printer.told = {"LPT1 = /dev/usb/lp0 (BUROLINK_LPT1)", "the printer is out of paper", "", false};
    bool named = false;
    call.t.idle.onTick.push_back([&](double) {
      named = named || (call.t.shows("LPT1 = /dev/usb/lp0 (BUROLINK_LPT1): the printer is out of paper (error") &&
                        call.t.shows("27)"));
    });
    call.equifax();
    EXPECT_TRUE(call.showed(c.message)) << call.progress();
    EXPECT_TRUE(named) << "the printer named under the window";
    EXPECT_TRUE(call.sim().log(Bureau::equifax).reportComplete);
    call.expectKept(report, "END OF REPORT");
  }
}

// A small filesystem the test mounts; only root can.
struct SmallDisk {
  TempDir dir;
  bool mounted = false;
  string why;
  explicit SmallDisk(const char* size) {
    string options = string("size=") + size;
    if (geteuid() != 0) {
      why = "mounting a small tmpfs needs root";
    } else if (mount("tmpfs", dir.path().c_str(), "tmpfs", 0, options.c_str()) != 0) {
      why = string("mount failed: ") + std::strerror(errno);
    } else {
      mounted = true;
    }
  }
  ~SmallDisk() {
    if (mounted) umount2(dir.path().c_str(), MNT_DETACH);
  }
  // Takes up all the room left.
  void fill() {
    string block(4096, 'x');
    files::OutputFile f;
    f.create(dir.path(), "filler");
    while (f.write(block) == 0) {
    }
    f.close();
  }
};

TEST(Faults, FullDiskWhileCreditRptIsWrittenIsReportedNotAnnouncedAsGot) {
  SmallDisk disk("64k");
  if (!disk.mounted) GTEST_SKIP() << disk.why;
  Call call(generatedReportLines(3000));  // about 250 KB, four times the disk
  call.t.platform.directory = disk.dir.path();
  call.app().vars.captureToFile = true;
  call.equifax();
  EXPECT_TRUE(call.showed("CANNOT WRITE CREDIT.RPT - REPORT INCOMPLETE")) << call.progress();
  EXPECT_FALSE(call.showed("GOT REPORT")) << call.progress();
  EXPECT_FALSE(call.sim().serial.isOpen());
}

TEST(Faults, FullDiskWhileBurolinkCfgIsWrittenKeepsTheOldFileWhole) {
  SmallDisk disk("64k");
  if (!disk.mounted) GTEST_SKIP() << disk.why;
  TestPlatform t;
  t.platform.directory = disk.dir.path();
  ConfigRecord old{};
  setDefaultConfig(old);
  ASSERT_EQ(writeConfigFile(t.app, old), 0);
  disk.fill();
  ConfigRecord changed = old;
  fillDemoConfig(changed, 3);
  EXPECT_EQ(writeConfigFile(t.app, changed), ENOSPC);
  string kept = disk.dir.read(configFileName);
  ASSERT_EQ(kept.size(), sizeof old);
  EXPECT_EQ(std::memcmp(kept.data(), &old, sizeof old), 0);
  // Nothing half-written is left beside it.
  int others = 0;
  for (const char* name : {"BUROLINK.cfg.tmp", "BUROLINK.tmp"}) others += disk.dir.has(name);
  EXPECT_EQ(others, 0);
}

// kill -9 at arbitrary moments of a save loop: the file is always exactly
// the old or the new record, never torn.
TEST(Faults, KillDuringConfigurationSaveLeavesOneWholeVersion) {
  TempDir dir;
  string a(624, 'A'), b(624, 'B');
  ASSERT_EQ(files::replaceAtomically(dir.path(), configFileName, a.data(), a.size()), 0);
  for (int round = 0; round < 40; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (long i = 0;; ++i) {
        const string& next = i % 2 ? a : b;
        files::replaceAtomically(dir.path(), configFileName, next.data(), next.size());
      }
    }
    usleep(static_cast<useconds_t>(200 + round * 137 % 3000));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    string now = dir.read(configFileName);
    EXPECT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
  }
  // Whatever temporary file the kills left blocks nobody: the next save goes
  // through and clears it.
  ASSERT_EQ(files::replaceAtomically(dir.path(), configFileName, a.data(), a.size()), 0);
  EXPECT_EQ(dir.read(configFileName), a);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_FALSE(files::isTemporaryNameOf(entry.path().filename(), configFileName)) << entry.path();
  }
}

// A 10 MB report sent as fast as the line goes, with the bureau ignoring
// XOFF: every byte reaches Credit.rpt in order, or the screen says some were lost.
TEST(Faults, TenMegabytesIgnoringXoffAreKeptOrTheLossIsShown) {
  const string report = generatedReportBytes(10L * 1024 * 1024);
  Call call(report);
  call.sim().world.lineBytesPerSecond = 0;
  call.sim().world.bureau(Bureau::equifax).ignoreXoff = true;
  call.app().vars.captureToFile = true;
  call.equifax();
  ASSERT_TRUE(call.sim().log(Bureau::equifax).reportComplete);
  string got = call.file();
  string expected = report + "END OF REPORT";
  bool whole = got.size() >= expected.size() &&
               got.compare(got.size() - expected.size(), expected.size(), expected) == 0;
  bool lossShown = call.showed("LOST") || call.showed("INCOMPLETE");
  EXPECT_TRUE(whole || lossShown) << "kept " << got.size() << " of " << expected.size()
                                  << " bytes, the driver dropped " << call.sim().serial.overruns()
                                  << "; progress:\n" << call.progress();
}

}  // namespace

}  // namespace burolink
