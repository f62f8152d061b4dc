// The bureau calls step by step on a scripted line: what goes out when, and
// what the user sees on every way a call ends; the flushes between prompts,
// searches without a number, the dialing limits, the TRW inquiry line's
// blanks, the inquiry file in debug mode and PostScript printing before the
// hang-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bureau/ReportOutputs.h"
#include "inquiry/Inquiry.h"
#include "support/BureauCallRig.h"
#include "text/TextField.h"

namespace burolink {

namespace {

using std::string;

// The line ends sent alone: the first after the connection, then the wake-ups.
std::vector<double> lineEndsAlone(const BureauCallRig& call) { return call.serial.sendTimes("\r\n"); }

TEST(BureauCallSteps, EachCallWakesAndAnswersTheBureauAtItsOwnPace) {
  struct Case {
    Bureau bureau;
    double firstLineEnd;            // after the connection
    std::vector<double> wakeUps;    // after the first line end, until the prompt came
    double signOnAfterPrompt;       // the sign-on line (TRW: the host name) after the first prompt
    bool eot;
  };
  // The prompt comes 6.5 s after CONNECT (Equifax: 7 s).
  const Case cases[] = {
      {Bureau::equifax, 2, {1, 4}, 0, true},
      {Bureau::trw, 1, {1, 4}, 0, true},
      {Bureau::transUnion, 0, {}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(bureauName(c.bureau));
    BureauCallRig call;
    call.script(c.bureau, ReportType::standard);
    call.run(c.bureau, ReportType::standard);
    double connected = call.connectedAt();
    ASSERT_GE(connected, 0);
    std::vector<double> ends = lineEndsAlone(call);
    ASSERT_EQ(ends.size(), 1 + c.wakeUps.size()) << joined(call.shownAfterConnect());
    EXPECT_NEAR(ends[0] - connected, c.firstLineEnd, 0.12);
    // a wake-up time is taken as a whole second, as a start time is
    for (std::size_t i = 0; i < c.wakeUps.size(); ++i) {
      EXPECT_NEAR(ends[i + 1] - ends[0], c.wakeUps[i], 0.6) << i;
    }
    EXPECT_FALSE(call.t.call().sendWakeUps) << "the wake-ups end with the sign-on";
    string firstAnswer = c.bureau == Bureau::trw ? "HOST01\r\n" : call.signOnLine(c.bureau, ReportType::standard);
    std::vector<double> answered = call.serial.sendTimes(firstAnswer);
    ASSERT_EQ(answered.size(), 1u);
    // TRW's "SIGNING ON" gives way at once to "Sending host name"
    double prompt = call.shownAt(c.bureau == Bureau::trw ? "Sending host name" : "SIGNING ON");
    EXPECT_NEAR(answered[0] - prompt, c.signOnAfterPrompt, 0.12);
    string sent = call.serial.sent();
    EXPECT_EQ(sent.substr(sent.size() - 1) == "\x04", c.eot) << "EOT ends Equifax and TRW only";
    std::vector<string> expected = {"CONNECTED"};
    if (c.bureau == Bureau::trw) {
      expected.insert(expected.end(), {"Sending host name", "Hostname Sent", "SENDING UIC"});
    } else {
      expected.push_back("SIGNING ON");
    }
    expected.insert(expected.end(), {"GETTING REPORT", "GOT REPORT", "HANGING UP"});
    EXPECT_EQ(joined(call.shownAfterConnect()), joined(expected));
    EXPECT_EQ(call.hangUps(), 1);
    EXPECT_TRUE(call.portClosedEverywhere());
  }
}

TEST(BureauCallSteps, TheInquiryFollowsTheReadyPromptAfterASecond) {
  for (Bureau bureau : {Bureau::equifax, Bureau::trw, Bureau::transUnion}) {
    for (ReportType type : {ReportType::standard, ReportType::ssnSearch}) {
      SCOPED_TRACE(string(bureauName(bureau)) + " type " + std::to_string(static_cast<int>(type)));
      BureauCallRig call;
      call.script(bureau, type);
      call.run(bureau, type);
      string ready = type == ReportType::ssnSearch ? "SEARCHING SOCIAL SECURITY NUMBER" : "GETTING REPORT";
      string got = type == ReportType::ssnSearch && bureau != Bureau::transUnion ? "GOT SS# SEARCH" : "GOT REPORT";
      double shown = call.shownAt(ready);
      ASSERT_GE(shown, 0) << joined(call.shownAfterConnect());
      std::vector<double> sent = call.serial.sendTimes(call.inquiry(bureau, type));
      ASSERT_EQ(sent.size(), 1u);
      // Trans Union does not pause after its ready prompt for a search.
      double pause = bureau == Bureau::transUnion && type == ReportType::ssnSearch ? 0 : 1;
      EXPECT_NEAR(sent[0] - shown, pause, 0.15);
      EXPECT_GE(call.shownAt(got), 0) << joined(call.shownAfterConnect());
    }
  }
}

struct FailureCase {
  Bureau bureau;
  Conversation conversation;
  std::vector<string> seen;  // from the connection on
  int hangUps;
};

Conversation without(bool first, bool uic, bool ready) {
  Conversation c;
  c.firstPrompt = first;
  c.uicPrompt = uic;
  c.readyPrompt = ready;
  return c;
}

TEST(BureauCallSteps, AMissingPromptTimesOutAndHangsUpTwice) {
  const FailureCase cases[] = {
      {Bureau::equifax, without(false, true, true), {"CONNECTED", "TIMEOUT", "HANGING UP"}, 2},
      {Bureau::equifax, without(true, true, false),
       {"CONNECTED", "SIGNING ON", "TIMEOUT", "HANGING UP"}, 2},
      {Bureau::trw, without(false, true, true), {"CONNECTED", "TIMEOUT", "HANGING UP"}, 2},
      {Bureau::trw, without(true, false, true),
       {"CONNECTED", "Sending host name", "Hostname Sent", "TIMEOUT", "HANGING UP"}, 2},
      {Bureau::trw, without(true, true, false),
       {"CONNECTED", "Sending host name", "Hostname Sent", "SENDING UIC", "TIMEOUT", "HANGING UP"},
       2},
      {Bureau::transUnion, without(false, true, true), {"CONNECTED", "TIMEOUT", "HANGING UP"}, 2},
      {Bureau::transUnion, without(true, true, false),
       {"CONNECTED", "SIGNING ON", "TIMEOUT", "HANGING UP"}, 2},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(bureauName(c.bureau));
    BureauCallRig call;
    call.script(c.bureau, ReportType::standard, c.conversation);
    call.run(c.bureau, ReportType::standard);
    EXPECT_EQ(joined(call.shownAfterConnect()), joined(c.seen));
    EXPECT_EQ(call.hangUps(), c.hangUps);
    EXPECT_TRUE(call.portClosedEverywhere());
    EXPECT_FALSE(call.t.dir.has(reportFileName)) << "no outputs before the ready prompt";
    EXPECT_EQ(call.serial.sent().find('\x04'), string::npos);
  }
}

TEST(BureauCallSteps, LimitOfEachWaitCountsFromItsStart) {
  struct Case {
    Bureau bureau;
    Conversation conversation;
    const char* startShown;  // the message shown when the failing wait began
    double limit;
  };
  const Case cases[] = {
      {Bureau::equifax, without(true, true, false), "SIGNING ON", 30},
      {Bureau::trw, without(true, false, true), "Hostname Sent", 10},
      {Bureau::trw, without(true, true, false), "SENDING UIC", 10},
      // the sign-on line goes out a second after "GO-"
      {Bureau::transUnion, without(true, true, false), "SIGNING ON", 1 + 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(string(bureauName(c.bureau)) + " after " + c.startShown);
    BureauCallRig call;
    call.script(c.bureau, ReportType::standard, c.conversation);
    call.run(c.bureau, ReportType::standard);
    double began = call.shownAt(c.startShown);
    double timeout = call.shownAt("TIMEOUT");
    ASSERT_GE(began, 0);
    EXPECT_NEAR(timeout - began, c.limit, 0.6);
    // "TIMEOUT" stays a second before the line is hung up
    EXPECT_NEAR(call.shownAt("HANGING UP", timeout) - timeout, 1.0, 0.15);
  }
}

TEST(BureauCallSteps, EachWayTheCaptureEndsShowsItsMessagesInOrder) {
  struct Case {
    const char* name;
    Bureau bureau;
    bool escape;
    string reportEnd;
    std::vector<string> seen;  // from the ready prompt on
    int hangUps;
  };
  const string report = "GETTING REPORT";
  const Case cases[] = {
      // the carrier the hang-up drops is no second ending
      {"ESC", Bureau::equifax, true, "", {report, "USER ABORTED", "HANGING UP"}, 2},
      {"NO CARRIER", Bureau::trw, false, "\r\nNO CARRIER\r\n", {report, "LOST CARRIER", "HANGING UP"}, 1},
      {"time-out", Bureau::transUnion, false, "", {report, "TIMEOUT", "HANGING UP"}, 2},
      {"time-out", Bureau::equifax, false, "", {report, "TIMEOUT", "HANGING UP"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(string(c.name) + " " + bureauName(c.bureau));
    BureauCallRig call;
    Conversation conversation;
    conversation.reportEnd = c.reportEnd;
    call.script(c.bureau, ReportType::standard, conversation);
    if (c.escape) call.t.keys.whenScreenShows(report).escape();
    call.run(c.bureau, ReportType::standard);
    std::vector<string> seen = call.shownAfterConnect();
    seen.erase(seen.begin(), std::find(seen.begin(), seen.end(), report));
    EXPECT_EQ(joined(seen), joined(c.seen));
    EXPECT_EQ(call.hangUps(), c.hangUps);
    EXPECT_TRUE(call.portClosedEverywhere());
    if (c.hangUps == 2) {
      string sent = call.serial.sent();
      EXPECT_EQ(sent.substr(sent.size() - call.inquiry(c.bureau, ReportType::standard).size()), call.inquiry(c.bureau, ReportType::standard))
          << "nothing, not even EOT, follows the inquiry once the line is hung up";
    }
    ASSERT_TRUE(call.t.dir.has(reportFileName));
    EXPECT_EQ(call.t.dir.read(reportFileName).find(BureauCallRig::reportEnd(c.bureau)), string::npos);
  }
}

// Text that arrives with a prompt, before the program flushes the line and
// answers it, must not satisfy the wait that follows the answer.
TEST(BureauCallSteps, TextBeforeTheFlushCannotSatisfyTheNextWait) {
  struct Case {
    Bureau bureau;
    string burst;    // the first prompt with the next prompt glued to it
    string notSent;  // the answer the next prompt would have drawn
    string seen;
  };
  const Case cases[] = {
      {Bureau::trw, "Name:UIC:", "123456789\r\n",
       "[CONNECTED][Sending host name][Hostname Sent][TIMEOUT][HANGING UP]"},
      {Bureau::transUnion, "GO-\r\nGO\r\n", BureauCallRig().inquiry(Bureau::transUnion, ReportType::standard),
       "[CONNECTED][SIGNING ON][TIMEOUT][HANGING UP]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(bureauName(c.bureau));
    BureauCallRig call;
    call.connect(c.bureau, c.burst);
    call.run(c.bureau, ReportType::standard);
    EXPECT_EQ(joined(call.shownAfterConnect()), c.seen);
    EXPECT_FALSE(call.sent(c.notSent)) << call.serial.sent();
    EXPECT_FALSE(call.t.dir.has(reportFileName));
    EXPECT_TRUE(call.portClosedEverywhere());
  }
}

// A search for an applicant without a number sends an empty inquiry; only
// the capture's own limit ends the call, and the file keeps just the header.
TEST(BureauCallSteps, SearchWithoutANumberSendsAnEmptyInquiryAndEndsOnTheCaptureLimit) {
  struct Case {
    Bureau bureau;
    string lastLine;  // the last text the program sent
    double limit;     // from the ready prompt: the pause, then the capture limit
  };
  const Case cases[] = {
      {Bureau::equifax, "CODE,JD,F.\x13", 1 + 360},
      {Bureau::trw, "123456789\r\nTCA1 JDS CODE \x13", 1 + 360},
      {Bureau::transUnion, "S CODE,T,H\x13", 0 + 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(bureauName(c.bureau));
    BureauCallRig call;
    call.customer.ssn = 0;
    ASSERT_EQ(call.inquiryBody(c.bureau, ReportType::ssnSearch), "");
    Conversation noReport;
    noReport.report = false;
    call.script(c.bureau, ReportType::ssnSearch, noReport);
    call.run(c.bureau, ReportType::ssnSearch);
    const string sent = call.serial.sent();
    ASSERT_GE(sent.size(), c.lastLine.size());
    EXPECT_EQ(sent.substr(sent.size() - c.lastLine.size()), c.lastLine);
    double ready = call.shownAt("SEARCHING SOCIAL SECURITY NUMBER");
    double timeout = call.shownAt("TIMEOUT");
    ASSERT_GE(ready, 0) << joined(call.shownAfterConnect());
    ASSERT_GE(timeout, 0) << joined(call.shownAfterConnect());
    EXPECT_NEAR(timeout - ready, c.limit, 0.6);
    // The ready prompt's own line end is the only report text.
    EXPECT_EQ(call.t.dir.read(reportFileName), reportHeader(callOptionsOf(call.app().vars)) + (c.bureau == Bureau::trw ? "" : "\r\n"));
    EXPECT_TRUE(call.portClosedEverywhere());
  }
}

// Each bureau's number gets its own time to answer before "TIMEOUT".
TEST(BureauCallSteps, EachBureauDialsWithItsOwnLimit) {
  struct Case {
    Bureau bureau;
    double limit;
  };
  for (Case c : {Case{Bureau::equifax, 35}, Case{Bureau::trw, 35}, Case{Bureau::transUnion, 45}}) {
    SCOPED_TRACE(bureauName(c.bureau));
    BureauCallRig call;
    call.modemAnswers();
    call.t.keys.whenScreenShows("TIMEOUT").escape();  // nobody answers; give up on the first try
    call.run(c.bureau, ReportType::standard);
    // The limit counts from the start of the dialing, before the
    // initialisation string goes out again.
    std::vector<double> inits = call.serial.sendTimes("ATX4\r\n");
    ASSERT_EQ(inits.size(), 2u);
    ASSERT_GE(call.firstSendContaining(BureauCallRig::number(c.bureau)), inits[1]);
    EXPECT_NEAR(call.shownAt("TIMEOUT") - inits[1], c.limit, 0.6);
    EXPECT_TRUE(call.t.keys.empty());
    EXPECT_TRUE(call.portClosedEverywhere());
  }
}

TEST(BureauCallSteps, TrwInquiryLineKeepsTheBlanksOfAnEmptyPreambleOrInitials) {
  struct Case {
    string preamble;
    string initials;
    string start;  // of the inquiry line
  };
  const Case cases[] = {
      {"", "JD", " JDS CODE "},
      {"TCA1", "", "TCA1 S CODE "},
      {"", "", " S CODE "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("preamble \"" + c.preamble + "\", initials \"" + c.initials + "\"");
    BureauCallRig call;
    assignText(call.config.preamble, c.preamble);
    assignText(call.customer.initials, c.initials);
    call.script(Bureau::trw, ReportType::standard);
    call.run(Bureau::trw, ReportType::standard);
    EXPECT_TRUE(call.sent("123456789\r\n" + c.start + buildTrwInquiry(call.customer) + "\x13"))
        << call.serial.sent();
    EXPECT_GE(call.shownAt("GOT REPORT"), 0) << joined(call.shownAfterConnect());
  }
}

TEST(BureauCallSteps, DebugModeKeepsEachBureausInquiryInCreditInf) {
  for (Bureau bureau : {Bureau::equifax, Bureau::trw, Bureau::transUnion}) {
    SCOPED_TRACE(bureauName(bureau));
    BureauCallRig call;
    call.app().vars.debugMode = true;
    call.script(bureau, ReportType::standard);
    call.run(bureau, ReportType::standard);
    const string body = call.inquiryBody(bureau, ReportType::standard);
    const string expected = bureau == Bureau::trw ? "TCA1 JDS **** " + body + "\x13" : body;
    EXPECT_EQ(call.t.dir.read(inquiryFileName), expected);
    EXPECT_GE(call.shownAt("GOT REPORT"), 0) << joined(call.shownAfterConnect());
  }
}

// With a PostScript printer the captured report is printed while the line
// is still up, and the hang-up follows the 2-second pause after it.
TEST(BureauCallSteps, PostScriptJobIsPrintedBeforeTheHangUp) {
  for (Bureau bureau : {Bureau::equifax, Bureau::trw, Bureau::transUnion}) {
    SCOPED_TRACE(bureauName(bureau));
    BureauCallRig call;
    call.config.postScriptPrinter = fileFlag(true);
    call.script(bureau, ReportType::standard);
    double jobAt = -1;
    string lineAtJob;
    bool lineUp = false;
    bool eotBefore = true;
    call.t.printer.onOpenJob = [&] {
      jobAt = call.now();
      lineAtJob = call.progressLine();
      lineUp = call.serial.isOpen() && call.serial.dtr() == 1 && call.serial.carrier();
      eotBefore = call.sent("\x04");
    };
    call.run(bureau, ReportType::standard);
    ASSERT_EQ(call.t.printer.jobs.size(), 1u);
    EXPECT_NE(call.t.printer.jobs[0].find("(REPORT LINE) 24 "), string::npos) << call.t.printer.jobs[0];
    EXPECT_EQ(lineAtJob, "PRINTING REPORT");
    EXPECT_TRUE(lineUp) << "printed after the line was dropped";
    EXPECT_FALSE(eotBefore) << "EOT went out before the printing";
    double hangUp = call.shownAt("HANGING UP", jobAt);
    ASSERT_GE(hangUp, 0) << joined(call.shownAfterConnect());
    EXPECT_NEAR(hangUp - jobAt, 2.0, 0.2);
    EXPECT_TRUE(call.portClosedEverywhere());
  }
}

}  // namespace

}  // namespace burolink
