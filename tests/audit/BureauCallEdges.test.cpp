// Bureau calls on a scripted line: the flushes between prompts, searches
// without a number, the dialing limits, the TRW inquiry line's blanks, the
// inquiry file in debug mode and PostScript printing before the hang-up.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/ScriptedConfig.h"
#include "bureau/BureauCalls.h"
#include "bureau/ReportOutputs.h"
#include "config/ConfigFile.h"
#include "inquiry/Inquiry.h"
#include "modem/ModemRig.h"
#include "support/ScriptedSerial.h"
#include "support/TestPlatform.h"
#include "ui/TextField.h"

namespace burolink {

namespace {

using std::string;

enum class Kind { equifax, trw, transUnion };

const char* nameOf(Kind kind) {
  return kind == Kind::equifax ? "Equifax" : kind == Kind::trw ? "TRW" : "Trans Union";
}

// A printer that lets a test look at the program the moment a job begins.
class WatchedPrinter : public CapturingPrinter {
 public:
  std::function<void()> onOpenJob;
  int openJob() override {
    if (onOpenJob) onOpenJob();
    return CapturingPrinter::openJob();
  }
};

struct CallRig {
  ScriptedSerial serial;
  TestPlatform t{&serial};
  WatchedPrinter printer;
  Platform platform{Screen{}, t.terminal, keys, t.clock, t.idle, serial, printer, t.dir.path()};
  ScriptedKeyboard keys{platform.screen, t.clock};
  App app{platform};
  ConfigRecord config{};
  CustomerRecord customer{};
  std::vector<ProgressStep> shown;  // each new text of the progress line

  CallRig() {
    serial.useClock(t.clock);
    t.idle.limitSeconds = 1200;
    fillScriptedConfig(config);
    assignText(customer.initials, "JD");
    assignText(customer.firstName, "JOHN");
    assignText(customer.lastName, "SAMPLE");
    assignText(customer.streetNumber, "123");
    assignText(customer.streetName, "MAIN");
    assignText(customer.city, "ANYTOWN");
    assignText(customer.state, "CA");
    assignText(customer.zipCode, "99999");
    customer.ssn = 123456789;
    customer.birthDate = 12345;
    app.vars.captureToFile = 1;
    serial.onEvent = [this](const SerialEvent& e) { note(e.time); };
    t.idle.onTick.push_back([this](double time) { note(time); });
  }

  string progressLine() const {
    string line = platform.screen.text(13, 11, 44);
    std::size_t first = line.find_first_not_of(' ');
    if (first == string::npos) return {};
    return line.substr(first, line.find_last_not_of(' ') - first + 1);
  }
  void note(double time) {
    string line = progressLine();
    if (shown.empty() || shown.back().text != line) shown.push_back({time, line});
  }
  double shownAt(const string& text, double from = 0) const {
    for (const ProgressStep& step : shown) {
      if (step.time >= from && step.text == text) return step.time;
    }
    return -1;
  }
  double connectedAt() const {
    for (const SerialEvent& e : serial.log) {
      if (e.kind == SerialEvent::watch && e.value == static_cast<long>(CarrierWatch::watched)) return e.time;
    }
    return -1;
  }
  // The messages from the connection on, each once in a row.
  string seenAfterConnect() const {
    string all;
    for (const ProgressStep& step : shown) {
      if (step.time >= connectedAt() && !step.text.empty()) all += "[" + step.text + "]";
    }
    return all;
  }
  double now() const { return t.clock.totalElapsed(); }
  bool portClosedEverywhere() const { return !serial.isOpen() && serial.opens() == serial.closes(); }

  string number(Kind kind) const {
    return kind == Kind::equifax ? "5550101" : kind == Kind::trw ? "5550103" : "5550102";
  }
  static string signOnLine(Kind kind) {
    return kind == Kind::equifax ? "CODE,JD,F.\x13" : "S CODE,T,H\x13";
  }

  // The modem answers and connects to the bureau's number; the bureau's
  // first prompt comes 9.5 s after the dial command.
  void connect(Kind kind, const string& firstPrompt) {
    serial.expect("ATZ\r\n").reply("OK\r\n", 0.2);
    serial.expect("ATX4\r\n").always().reply("OK\r\n", 0.2);
    serial.expect(number(kind)).reply("CONNECT 2400\r\n", 3).carrier(true, 3);
    serial.reply(firstPrompt, 9.5);
  }
  // The whole sign-on, up to and including the ready prompt.
  void signOn(Kind kind) {
    connect(kind, kind == Kind::equifax ? "PLEASE SIGN-ON\r\n" : kind == Kind::trw ? "Name:" : "GO-\r\n");
    if (kind == Kind::trw) {
      serial.expect("HOST01\r\n").reply("UIC:", 1);
      serial.expect("123456789\r\n").reply("\r\n\f", 1);
    } else {
      serial.expect(signOnLine(kind)).reply(kind == Kind::equifax ? "PROCEED\r\n" : "GO\r\n", 1);
    }
  }
  // Every inquiry ends in DC3; the report follows it.
  void reportAfterInquiry(Kind kind) {
    const string end = kind == Kind::equifax ? "END OF REPORT" : kind == Kind::trw ? "END -- " : "\x07";
    serial.expect(kind == Kind::trw ? "\x13" : inquiry(kind, 1)).reply("REPORT LINE\r\n" + end, 2);
  }
  string inquiry(Kind kind, int type) const {
    if (kind == Kind::equifax) return type == 4 ? buildEquifaxSsnSearch(customer) : buildEquifaxInquiry(customer);
    if (kind == Kind::transUnion) {
      return type == 4 ? buildTransUnionSsnSearch(customer) : buildTransUnionInquiry(customer);
    }
    return type == 4 ? buildTrwSsnSearch(customer) : buildTrwInquiry(customer);
  }

  void run(Kind kind, int type) {
    if (kind == Kind::equifax) runEquifaxCall(app, config, customer, type);
    if (kind == Kind::trw) runTrwCall(app, config, customer, type);
    if (kind == Kind::transUnion) runTransUnionCall(app, config, customer, type);
  }
  bool sent(const string& text) const { return serial.sent().find(text) != string::npos; }
  double firstSendContaining(const string& text) const {
    for (const SerialEvent& e : serial.log) {
      if (e.kind == SerialEvent::send && e.text.find(text) != string::npos) return e.time;
    }
    return -1;
  }
  string header() { return reportHeader(app); }
};

// Text that arrives with a prompt, before the program flushes the line and
// answers it, must not satisfy the wait that follows the answer.
TEST(AuditBureauCalls, TextBeforeTheFlushCannotSatisfyTheNextWait) {
  struct Case {
    Kind kind;
    string burst;          // the first prompt with the next prompt glued to it
    string notSent;        // the answer the next prompt would have drawn
    string seen;
  };
  const Case cases[] = {
      {Kind::trw, "Name:UIC:", "123456789\r\n",
       "[CONNECTED][Sending host name][Hostname Sent][TIMEOUT][HANGING UP]"},
      {Kind::transUnion, "GO-\r\nGO\r\n", CallRig().inquiry(Kind::transUnion, 1),
       "[CONNECTED][SIGNING ON][TIMEOUT][HANGING UP]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(nameOf(c.kind));
    CallRig r;
    r.connect(c.kind, c.burst);
    r.run(c.kind, 1);
    EXPECT_EQ(r.seenAfterConnect(), c.seen);
    EXPECT_FALSE(r.sent(c.notSent)) << r.serial.sent();
    EXPECT_FALSE(r.t.dir.has(reportFileName));
    EXPECT_TRUE(r.portClosedEverywhere());
  }
}

// A search for an applicant without a number sends an empty inquiry; only
// the capture's own limit ends the call, and the file keeps just the header.
TEST(AuditBureauCalls, SearchWithoutANumberSendsAnEmptyInquiryAndEndsOnTheCaptureLimit) {
  struct Case {
    Kind kind;
    string lastLine;  // the last text the program sent
    double limit;     // from the ready prompt: the pause, then the capture limit
  };
  const Case cases[] = {
      {Kind::equifax, "CODE,JD,F.\x13", 1 + 360},
      {Kind::trw, "123456789\r\nTCA1 JDS CODE \x13", 1 + 360},
      {Kind::transUnion, "S CODE,T,H\x13", 0 + 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(nameOf(c.kind));
    CallRig r;
    r.customer.ssn = 0;
    ASSERT_EQ(r.inquiry(c.kind, 4), "");
    r.signOn(c.kind);
    r.run(c.kind, 4);
    const string sent = r.serial.sent();
    ASSERT_GE(sent.size(), c.lastLine.size());
    EXPECT_EQ(sent.substr(sent.size() - c.lastLine.size()), c.lastLine);
    double ready = r.shownAt("SEARCHING SOCIAL SECURITY NUMBER");
    double timeout = r.shownAt("TIMEOUT");
    ASSERT_GE(ready, 0) << r.seenAfterConnect();
    ASSERT_GE(timeout, 0) << r.seenAfterConnect();
    EXPECT_NEAR(timeout - ready, c.limit, 0.6);
    // The ready prompt's own line end is the only report text.
    EXPECT_EQ(r.t.dir.read(reportFileName), r.header() + (c.kind == Kind::trw ? "" : "\r\n"));
    EXPECT_TRUE(r.portClosedEverywhere());
  }
}

// Each bureau's number gets its own time to answer before "TIMEOUT".
TEST(AuditBureauCalls, EachBureauDialsWithItsOwnLimit) {
  struct Case {
    Kind kind;
    double limit;
  };
  for (Case c : {Case{Kind::equifax, 35}, Case{Kind::trw, 35}, Case{Kind::transUnion, 45}}) {
    SCOPED_TRACE(nameOf(c.kind));
    CallRig r;
    r.serial.expect("ATZ\r\n").reply("OK\r\n", 0.2);
    r.serial.expect("ATX4\r\n").always().reply("OK\r\n", 0.2);
    r.keys.whenScreenShows("TIMEOUT").escape();  // nobody answers; give up on the first try
    r.run(c.kind, 1);
    // The limit counts from the start of the dialing, before the
    // initialisation string goes out again.
    std::vector<double> inits = r.serial.sendTimes("ATX4\r\n");
    ASSERT_EQ(inits.size(), 2u);
    ASSERT_GE(r.firstSendContaining(r.number(c.kind)), inits[1]);
    EXPECT_NEAR(r.shownAt("TIMEOUT") - inits[1], c.limit, 0.6);
    EXPECT_TRUE(r.keys.empty());
    EXPECT_TRUE(r.portClosedEverywhere());
  }
}

TEST(AuditBureauCalls, TrwInquiryLineKeepsTheBlanksOfAnEmptyPreambleOrInitials) {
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
    CallRig r;
    assignText(r.config.preamble, c.preamble);
    assignText(r.customer.initials, c.initials);
    r.signOn(Kind::trw);
    r.reportAfterInquiry(Kind::trw);
    r.run(Kind::trw, 1);
    EXPECT_TRUE(r.sent("123456789\r\n" + c.start + buildTrwInquiry(r.customer) + "\x13")) << r.serial.sent();
    EXPECT_GE(r.shownAt("GOT REPORT"), 0) << r.seenAfterConnect();
  }
}

TEST(AuditBureauCalls, DebugModeKeepsEachBureausInquiryInCreditInf) {
  for (Kind kind : {Kind::equifax, Kind::trw, Kind::transUnion}) {
    SCOPED_TRACE(nameOf(kind));
    CallRig r;
    r.app.vars.debugMode = YES;
    r.signOn(kind);
    r.reportAfterInquiry(kind);
    r.run(kind, 1);
    const string expected =
        kind == Kind::trw ? "TCA1 JDS **** " + r.inquiry(kind, 1) + "\x13" : r.inquiry(kind, 1);
    EXPECT_EQ(r.t.dir.read(inquiryFileName), expected);
    EXPECT_GE(r.shownAt("GOT REPORT"), 0) << r.seenAfterConnect();
  }
}

// With a PostScript printer the captured report is printed while the line
// is still up, and the hang-up follows the 2-second pause after it.
TEST(AuditBureauCalls, PostScriptJobIsPrintedBeforeTheHangUp) {
  for (Kind kind : {Kind::equifax, Kind::trw, Kind::transUnion}) {
    SCOPED_TRACE(nameOf(kind));
    CallRig r;
    r.config.postScriptPrinter = YES;
    r.signOn(kind);
    r.reportAfterInquiry(kind);
    double jobAt = -1;
    string lineAtJob;
    bool lineUp = false;
    bool eotBefore = true;
    r.printer.onOpenJob = [&] {
      jobAt = r.now();
      lineAtJob = r.progressLine();
      lineUp = r.serial.isOpen() && r.serial.dtr() == 1 && r.serial.carrier();
      eotBefore = r.sent("\x04");
    };
    r.run(kind, 1);
    ASSERT_EQ(r.printer.jobs.size(), 1u);
    EXPECT_NE(r.printer.jobs[0].find("(REPORT LINE) 24 "), string::npos) << r.printer.jobs[0];
    EXPECT_EQ(lineAtJob, "PRINTING REPORT");
    EXPECT_TRUE(lineUp) << "printed after the line was dropped";
    EXPECT_FALSE(eotBefore) << "EOT went out before the printing";
    double hangUp = r.shownAt("HANGING UP", jobAt);
    ASSERT_GE(hangUp, 0) << r.seenAfterConnect();
    EXPECT_NEAR(hangUp - jobAt, 2.0, 0.2);
    EXPECT_TRUE(r.portClosedEverywhere());
  }
}

}  // namespace

}  // namespace burolink
