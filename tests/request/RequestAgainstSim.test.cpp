// Report requests over all listed bureaus against the simulator, and a
// bureau taken off the box by its cleared password.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "config/ConfigView.h"
#include "bureau/ReportOutputs.h"
#include "config/ConfigFile.h"
#include "config/ConfigScreens.h"
#include "shell/ReportRequest.h"
#include "support/RequestRig.h"
#include "support/SimHarness.h"
#include "text/TextField.h"

namespace burolink {

namespace {

using std::string;

// One standard report from all listed bureaus of the simulator.
struct AllListed : RequestRig {
  explicit AllListed(bool postScript) { config.postScriptPrinter = fileFlag(postScript); }
  void pressUpToTheCalls() { RequestRig::pressUpToTheCalls(10); }
  void request() {
    RequestRig::request();
    EXPECT_TRUE(h.keys().empty());
    EXPECT_EQ(h.serial.openedPort(), 0);
  }
};

TEST(ReportRequest, EscDuringTheFirstOfAllListedCallsStillCallsTheOthers) {
  AllListed run(false);
  BureauSetup& equifax = run.h.world.bureau(Bureau::equifax);
  equifax.report = generatedReportLines(200);
  equifax.bytesPerSecond = 100;
  run.pressUpToTheCalls();
  run.h.keys().whenScreenShows("GETTING REPORT").escape();
  run.request();
  EXPECT_EQ(run.h.log(Bureau::equifax).calls, 1);
  EXPECT_FALSE(run.h.log(Bureau::equifax).reportComplete);
  EXPECT_TRUE(run.h.log(Bureau::transUnion).reportComplete);
  EXPECT_TRUE(run.h.log(Bureau::trw).reportComplete);
}

// The first line of a bureau's sample report that no other sample has, as
// the PostScript job sets it.
string setLineOf(Bureau kind) {
  std::istringstream lines(sampleReport(kind));
  string line;
  while (std::getline(lines, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    // Parentheses and backslashes are escaped inside a PostScript string, so a line with any of
    // them would not appear in the job as it stands in the sample.
    if (line.empty() || line.find_first_of("()\\") != string::npos) continue;
    bool elsewhere = false;
    for (Bureau other : {Bureau::equifax, Bureau::transUnion, Bureau::trw}) {
      // Searches the whole text of the other sample, so a line that is only part of a longer line
      // there is passed over as well.
      if (other != kind && sampleReport(other).find(line) != string::npos) elsewhere = true;
    }
    if (!elsewhere) return "(" + line + ") 24 ";
  }
  // Reached when no line qualifies. The jobs are not expected to hold this text, so the check for
  // the report's own job fails and shows it in the message.
  return "(no line of its own)";
}

TEST(ReportRequest, AllListedWithPostScriptPrintsEachReportRightAfterItsCapture) {
  AllListed run(true);
  // The jobs printed by the time each call's box came up.
  const string titles[] = {"CALLING EQUIFAX", "CALLING TRANS UNION", "CALLING TRW"};
  std::vector<std::size_t> jobsAtCall;
  run.h.test.idle.onTick.push_back([&](double) {
    std::size_t next = jobsAtCall.size();
    if (next < 3 && run.h.test.shows(titles[next])) jobsAtCall.push_back(run.h.test.printer.jobs.size());
  });
  run.pressUpToTheCalls();
  run.request();
  EXPECT_EQ(jobsAtCall, (std::vector<std::size_t>{0, 1, 2}));
  const Bureau order[] = {Bureau::equifax, Bureau::transUnion, Bureau::trw};
  ASSERT_EQ(run.h.test.printer.jobs.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const string& job = run.h.test.printer.jobs[i];
    EXPECT_EQ(job.rfind("%!PS-Adobe-3.0", 0), 0u) << i;
    for (std::size_t j = 0; j < 3; ++j) {
      EXPECT_EQ(job.find(setLineOf(order[j])) != string::npos, i == j)
          << "job " << i << ", line of report " << j << ": " << setLineOf(order[j]);
    }
  }
  EXPECT_EQ(run.h.test.dir.read(reportFileName),
            reportHeader(callOptionsOf(run.h.app().vars)) + sampleReport(Bureau::trw) + "END -- ")
      << "the file holds the last report only";
}

TEST(ReportRequest, AClearedPasswordTakesItsBureauOffTheBureauBox) {
  TestPlatform t;
  ConfigRecord config{};
  setDefaultConfig(config);
  assignText(config.equifax.password, "EQ");
  assignText(config.transUnion.password, "TU");
  assignText(config.trw.password, "TRW");
  t.dir.write(configFileName, string(reinterpret_cast<const char*>(&config), sizeof config));
  // Trans Union's password is the sixth field of the bureau screen.
  t.keys.whenScreenShows("Edit Configuration File Menu").type("b");
  t.keys.whenScreenShows("TRANS UNION").tab().tab().tab().tab().tab().code(5).enter().escape();
  t.keys.whenScreenShows("Edit Configuration File Menu").type("x");
  t.keys.whenScreenShows("Save CFG File?").type("y").enter();
  configMenu(t.app);
  ASSERT_TRUE(t.keys.empty()) << t.dump();

  ConfigRecord saved{};
  loadConfig(t.app, saved);
  t.keys.fn(10);
  EXPECT_EQ(chooseBureau(t.app, viewOf(saved)), BureauChoice::allListed);
  EXPECT_EQ(t.text(13, 34, 13), "F1  = EQUIFAX") << t.dump();
  EXPECT_EQ(t.text(14, 34, 9), "F3  = TRW");
  EXPECT_EQ(t.text(15, 34, 16), "F10 = ALL LISTED");
  EXPECT_FALSE(t.shows("TRANS UNION"));
}

}  // namespace

}  // namespace burolink
