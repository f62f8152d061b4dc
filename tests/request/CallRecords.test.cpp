// What each way a bureau call can end leaves behind: its journal line, the
// printout's last line and the system log's line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bureau/BureauCalls.h"
#include "config/ConfigFile.h"
#include "config/ConfigView.h"
#include "journal/CallJournal.h"
#include "system/Files.h"
#include "system/ShutdownHooks.h"
#include "system/SystemLog.h"
#include "system/TerminationRequest.h"
#include "print/ReportFiles.h"
#include "request/BureauRun.h"
#include "shell/ReportRequest.h"
#include "support/RequestRig.h"
#include "support/SimHarness.h"

namespace burolink {

namespace {

using std::string;

// One standard report from Equifax; the case may ask for ESC in the capture.
struct OneEquifaxCall : RequestRig {
  bool escapeInTheCapture = false;
  bool escapeWhileTheModemIsSetUp = false;

  // The flags above are read here, so a case has to set them before calling this. The key script
  // is completed first and the base request() runs last, with the ESC waiting for its screen text.
  void request() {
    pressUpToTheCalls(1);
    if (escapeInTheCapture) h.keys().whenScreenShows("GETTING REPORT").escape();
    if (escapeWhileTheModemIsSetUp) h.keys().whenScreenShows("Initializing Modem!").escape();
    RequestRig::request();
  }
  std::vector<CallRecord> journal() {
    std::vector<CallRecord> records;
    // No journal file gives an empty list, so a call that wrote nothing shows up as a wrong count
    // and not as a failed read.
    if (!h.test.dir.has(journalFileName)) return records;
    std::istringstream lines(h.test.dir.read(journalFileName));
    for (string line; std::getline(lines, line);) {
      CallRecord record;
      // A line that does not parse fails the test but is still added, so the size of the result is
      // the number of lines in the file.
      EXPECT_TRUE(parseJournalLine(line, record)) << line;
      records.push_back(record);
    }
    return records;
  }
  // The printout's last line, without its line end and the form feed.
  string lastPrintedLine() {
    string printed = h.test.printer.output;
    while (!printed.empty() && (printed.back() == '\f' || printed.back() == '\r' || printed.back() == '\n')) {
      printed.pop_back();
    }
    // With no line feed left, rfind gives npos and adding 1 wraps to 0, so a single line comes
    // back whole. "...\r\n*** REPORT INCOMPLETE: TIMEOUT ***\r\n\f" gives the text between the two
    // line ends.
    return printed.substr(printed.rfind('\n') + 1);
  }
};


TEST(CallRecords, EachOutcomeIsJournaledPrintedAndLoggedAsItEnded) {
  struct Case {
    const char* name;
    std::function<void(OneEquifaxCall&)> arrange;
    string result;
    int dialTries;
    string kept;
    bool incomplete;
    string printoutEnd;  // "" for no printout at all
  };
  const string incomplete = "*** REPORT INCOMPLETE: ";
  const std::vector<Case> cases = {
      {"the report", [](OneEquifaxCall&) {}, "GOT REPORT", 1, "printer", false, "whole"},
      {"lost carrier",
       [](OneEquifaxCall& c) { c.h.world.bureau(Bureau::equifax).dropAfterBytes = 300; },
       "LOST CARRIER", 1, "printer", true, incomplete + "LOST CARRIER ***"},
      {"ESC in the capture",
       [](OneEquifaxCall& c) {
         BureauSetup& b = c.h.world.bureau(Bureau::equifax);
         b.report = generatedReportLines(200);
         b.bytesPerSecond = 100;
         c.escapeInTheCapture = true;
       },
       "USER ABORTED", 1, "printer", true, incomplete + "USER ABORTED ***"},
      {"the report never comes",
       [](OneEquifaxCall& c) { c.h.world.bureau(Bureau::equifax).withholdStep = 3; },
       "TIMEOUT", 1, "printer", true, incomplete + "TIMEOUT ***"},
      {"a modem that never answers", [](OneEquifaxCall& c) { c.h.world.modem.answers = false; },
       "TIMOUT! MODEM NOT RESPONDING", 0, "", false, ""},
      // The screen shows no message for it; the journal still says how it ended.
      {"ESC while the modem is set up",
       [](OneEquifaxCall& c) {
         c.h.world.modem.answers = false;
         c.escapeWhileTheModemIsSetUp = true;
       },
       "USER ABORTED", 0, "", false, ""},
      {"busy twice, then the report",
       [](OneEquifaxCall& c) { c.h.world.bureau(Bureau::equifax).busyTries = 2; },
       "GOT REPORT", 3, "printer", false, "whole"},
      {"lost carrier with /FILE",
       [](OneEquifaxCall& c) {
         c.h.app().vars.captureByFileWord = true;
         c.h.world.bureau(Bureau::equifax).dropAfterBytes = 300;
       },
       "LOST CARRIER", 1, loginReportFileName(files::fileLogin()), true, ""},
      {"the PostScript printer",
       [](OneEquifaxCall& c) { c.config.postScriptPrinter = fileFlag(true); },
       "GOT REPORT", 1, "PostScript", false, "job"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneEquifaxCall call;
    c.arrange(call);
    call.request();

    std::vector<CallRecord> journal = call.journal();
    ASSERT_EQ(journal.size(), 1u);
    const CallRecord& r = journal[0];
    EXPECT_EQ(r.time.substr(0, 11), "1996-05-03T");
    EXPECT_EQ(r.time.substr(19), "+00:00");
    EXPECT_EQ(r.user, loginName());
    EXPECT_EQ(r.initials, "JD");
    EXPECT_EQ(r.bureau, "Equifax");
    EXPECT_EQ(r.reportType, 1);
    EXPECT_EQ(r.applicant, "SAMPLE, JOHN");
    EXPECT_EQ(r.ssn, "***-**-6789");
    EXPECT_EQ(r.port, "COM2");
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.dialTries, c.dialTries);
    EXPECT_EQ(r.kept, c.kept);
    EXPECT_EQ(r.incomplete, c.incomplete);
    // ESC at once while the modem is set up is a call of no time at all.
    if (!call.escapeWhileTheModemIsSetUp) {
      EXPECT_GT(r.seconds, 0);
    }
    long sent = call.h.log(Bureau::equifax).reportBytesSent;
    EXPECT_GE(r.bytes, sent);

    if (c.printoutEnd == "whole") {
      EXPECT_EQ(call.h.test.printer.output.back(), '\f');
      EXPECT_EQ(call.h.test.printer.output.find(incomplete), string::npos);
    } else if (c.printoutEnd == "job") {
      EXPECT_EQ(call.h.test.printer.jobs.size(), 1u);
      EXPECT_EQ(call.h.test.printer.output.find(incomplete), string::npos);
    } else if (!c.printoutEnd.empty()) {
      EXPECT_EQ(call.lastPrintedLine(), c.printoutEnd);
      EXPECT_EQ(call.h.test.printer.output.substr(call.h.test.printer.output.size() - 3), "\r\n\f");
    } else {
      // the printer check's probe at most, never a report
      EXPECT_EQ(call.h.test.printer.output.find("Credit Report For"), string::npos);
    }
    if (call.h.test.dir.has("Credit.rpt")) {
      EXPECT_EQ(call.h.test.dir.read("Credit.rpt").find(incomplete), string::npos);
    }

    ASSERT_EQ(call.h.test.systemLog.lines.size(), 1u);
    const string& logged = call.h.test.systemLog.lines[0];
    EXPECT_NE(logged.find("bureau=\"Equifax\""), string::npos) << logged;
    EXPECT_NE(logged.find("result=\"" + c.result + "\""), string::npos) << logged;
    EXPECT_NE(logged.find("user=" + loginName()), string::npos) << logged;
    for (const char* applicantData : {"SAMPLE", "JOHN", "6789", "JD"}) {
      EXPECT_EQ(logged.find(applicantData), string::npos) << logged;
    }
  }
}

TEST(CallRecords, ABureauWithoutASignOnCodeStartsNoCallAndLeavesNoLine) {
  OneEquifaxCall call;
  setConfigText(call.config.equifax.password, sizeof call.config.equifax.password, "");
  setConfigText(call.config.trw.password, sizeof call.config.trw.password, "");
  setConfigText(call.config.transUnion.password, sizeof call.config.transUnion.password, "");
  call.request();
  // The file must not exist at all; an empty journal would fail here too.
  EXPECT_FALSE(call.h.test.dir.has(journalFileName));
  EXPECT_TRUE(call.h.test.systemLog.lines.empty());
}

TEST(CallRecords, AJournalThatCannotBeWrittenIsShownAndTheReportStands) {
  OneEquifaxCall call;
  // Opening a directory for writing fails even for root, which removing write permission from a
  // file would not ensure.
  ASSERT_EQ(::mkdir(call.h.test.dir.file(journalFileName).c_str(), 0700), 0);  // a folder in the way
  bool shown = false;
  string pathShown;
  // The screen is watched during the request, since the message may be gone once request()
  // returns. The callback therefore has to be in place before the call.
  call.h.test.idle.onTick.push_back([&](double) {
    if (call.h.test.shows("CALL JOURNAL NOT WRITTEN")) {
      shown = true;
      // Taken in the same tick as the message, so the row belongs to the screen that shows it.
      pathShown = call.h.test.row(14);
    }
  });
  call.request();
  EXPECT_TRUE(shown);
  EXPECT_NE(pathShown.find("BUROLINK.log"), string::npos) << pathShown;
  // The journal failure costs nothing else: the bureau is called once and not again, the printout
  // still ends in its form feed, and the system log still gets its line.
  EXPECT_EQ(call.h.log(Bureau::equifax).calls, 1);
  EXPECT_EQ(call.h.test.printer.output.back(), '\f');
  EXPECT_EQ(call.h.test.systemLog.lines.size(), 1u);
}

// A call the stack unwinds through leaves the context as it found it: the
// journal's listener and trace die with the call, so a later call on the
// same context that still reached them would use a dead frame.
TEST(CallRecords, ACallUnwoundMidwayGivesTheContextBackToItsFace) {
  struct Case {
    const char* name;
    bool asTheIdleWaitEndsTheProgram;  // the shutdown's work first, then the throw
  };
  for (Case c : {Case{"termination request", true}, Case{"another exception", false}}) {
    SCOPED_TRACE(c.name);
    OneEquifaxCall rig;
    CallContext& call = rig.h.call();
    CallProgress* face = call.progress;
    CallTrace* untraced = call.trace;
    bool thrown = false;
    rig.h.test.idle.onTick.push_back([&](double) {
      if (thrown || !rig.h.test.shows("GETTING REPORT")) return;
      thrown = true;
      // The line hangs up either way, so that the next call dials afresh.
      rig.h.serial.setDtr(false);
      if (c.asTheIdleWaitEndsTheProgram) shutdownhooks::runAll();
      rig.h.serial.closePort();
      if (!c.asTheIdleWaitEndsTheProgram) throw std::runtime_error("unwound");
      throw TerminationRequest(SIGTERM);
    });
    const ConfigView config = viewOf(rig.config);
    try {
      runBureauCalls(call, rig.h.app().calls, config, rig.customer, BureauChoice::equifax, ReportType::standard,
                     nullptr);
    } catch (const TerminationRequest&) {
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(thrown);
    EXPECT_EQ(call.progress, face);
    EXPECT_EQ(call.trace, untraced);
    std::vector<CallRecord> lines = rig.journal();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].result, "PROGRAM ENDED");

    // The next call, journaled by no one, reports to the face alone.
    runEquifaxCall(call, config, rig.customer, ReportType::standard);
    EXPECT_EQ(rig.h.log(Bureau::equifax).calls, 2);
    EXPECT_FALSE(untraced->active);
    EXPECT_EQ(rig.journal().size(), 1u);
  }
}

}  // namespace

}  // namespace burolink
