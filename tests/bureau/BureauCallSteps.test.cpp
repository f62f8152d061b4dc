// The bureau calls step by step on a scripted line: what goes out when, and
// what the user sees on every way a call ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/ScriptedConfig.h"
#include "bureau/BureauCalls.h"
#include "bureau/ReportOutputs.h"
#include "config/ConfigFile.h"
#include "inquiry/Inquiry.h"
#include "modem/ModemRig.h"
#include "ui/TextField.h"

namespace burolink {

namespace {

using std::string;

enum class Kind { equifax, trw, transUnion };

const char* nameOf(Kind kind) {
  return kind == Kind::equifax ? "Equifax" : kind == Kind::trw ? "TRW" : "Trans Union";
}

// Each bureau's half of the conversation, as the steps of the script.
struct Conversation {
  bool firstPrompt = true;   // "-ON", "Name:" or "GO-"
  bool uicPrompt = true;     // TRW only
  bool readyPrompt = true;   // "PROCEED", the form feed or "GO"
  string reportEnd;          // what follows the report; the end marker unless changed
  bool endMarkerSet = false;
};

struct ScriptedCall {
  ModemRig rig;
  ConfigRecord config{};
  CustomerRecord customer{};
  Kind kind;
  int type;
  // The progress line each time the port was closed: a hang-up closes it twice.
  std::vector<string> atClose;
  // Each new text of the progress line, seen at every wait and whenever the
  // program touched the line.
  std::vector<ProgressStep> shown;

  ScriptedCall(Kind k, int reportType) : kind(k), type(reportType) {
    fillScriptedConfig(config);
    assignText(customer.initials, "JD");
    customer.ssn = 123456789;
    rig.app().vars.captureToFile = 1;
    rig.t.idle.limitSeconds = 1200;  // the longest capture limit is 600 s
    rig.serial.onClosePort = [this] { atClose.push_back(progressLine()); };
    rig.serial.onEvent = [this](const SerialEvent& e) { note(e.time); };
    rig.t.idle.onTick.push_back([this](double time) { note(time); });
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

  string number() const {
    return kind == Kind::equifax ? "5550101" : kind == Kind::trw ? "5550103" : "5550102";
  }
  string signOnLine() const {
    string letters = type == 2 ? "DF" : type == 3 ? "EF" : "F";
    return kind == Kind::equifax ? "CODE,JD," + letters + ".\x13" : "S CODE,T,H\x13";
  }
  string inquiry() const {
    if (kind == Kind::equifax) {
      return type == 4 ? buildEquifaxSsnSearch(customer) : buildEquifaxInquiry(customer);
    }
    if (kind == Kind::transUnion) {
      return type == 4 ? buildTransUnionSsnSearch(customer) : buildTransUnionInquiry(customer);
    }
    return "TCA1 JDS CODE " + (type == 4 ? buildTrwSsnSearch(customer) : buildTrwInquiry(customer)) +
           "\x13";
  }
  string endMarker() const {
    return kind == Kind::equifax ? "END OF REPORT" : kind == Kind::trw ? "END -- " : "\x07";
  }

  void script(const Conversation& c) {
    ScriptedSerial& s = rig.serial;
    s.expect("ATZ\r\n").reply("OK\r\n", 0.2);
    s.expect("ATX4\r\n").always().reply("OK\r\n", 0.2);
    const char* first = kind == Kind::equifax ? "PLEASE SIGN-ON\r\n"
                        : kind == Kind::trw   ? "Name:"
                                              : "GO-\r\n";
    s.expect(number()).reply("CONNECT 2400\r\n", 3).carrier(true, 3);
    // Placed between two wake-ups whatever the rounding of their times.
    if (c.firstPrompt) s.reply(first, kind == Kind::equifax ? 10.0 : 9.5);
    string reportEnd = c.endMarkerSet ? c.reportEnd : endMarker();
    string report = "REPORT LINE\r\n" + reportEnd;
    if (kind == Kind::trw) {
      if (c.uicPrompt) s.expect("HOST01\r\n").reply("UIC:", 1);
      if (c.readyPrompt) s.expect("123456789\r\n").reply("\r\n\f", 1);
    } else if (c.readyPrompt) {
      s.expect(signOnLine()).reply(kind == Kind::equifax ? "PROCEED\r\n" : "GO\r\n", 1);
    }
    s.expect(inquiry()).reply(report, 2);
  }

  void run() {
    App& app = rig.app();
    if (kind == Kind::equifax) runEquifaxCall(app, config, customer, type);
    if (kind == Kind::trw) runTrwCall(app, config, customer, type);
    if (kind == Kind::transUnion) runTransUnionCall(app, config, customer, type);
  }

  string progressLine() {
    string line = rig.t.text(13, 11, 44);
    std::size_t first = line.find_first_not_of(' ');
    if (first == string::npos) return {};
    return line.substr(first, line.find_last_not_of(' ') - first + 1);
  }
  double connectedAt() const {
    for (const SerialEvent& e : rig.serial.log) {
      if (e.kind == SerialEvent::watch && e.value == static_cast<long>(CarrierWatch::watched)) return e.time;
    }
    return -1;
  }
  // The messages shown from the connection on, each once in a row.
  std::vector<string> shownAfterConnect() const {
    std::vector<string> texts;
    for (const ProgressStep& step : shown) {
      if (step.time >= connectedAt() && !step.text.empty()) texts.push_back(step.text);
    }
    return texts;
  }
  int hangUps() const { return static_cast<int>(atClose.size()) / 2; }
  std::vector<double> lineEndsAlone() const { return rig.serial.sendTimes("\r\n"); }
};

string joined(const std::vector<string>& texts) {
  string all;
  for (const string& text : texts) all += "[" + text + "]";
  return all;
}

TEST(BureauCallSteps, EachCallWakesAndAnswersTheBureauAtItsOwnPace) {
  struct Case {
    Kind kind;
    double firstLineEnd;            // after the connection
    std::vector<double> wakeUps;    // after the first line end, until the prompt came
    double signOnAfterPrompt;       // the sign-on line (TRW: the host name) after the first prompt
    bool eot;
  };
  // The prompt comes 6.5 s after CONNECT (Equifax: 7 s).
  const Case cases[] = {
      {Kind::equifax, 2, {1, 4}, 0, true},
      {Kind::trw, 1, {1, 4}, 0, true},
      {Kind::transUnion, 0, {}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(nameOf(c.kind));
    ScriptedCall call(c.kind, 1);
    call.script({});
    call.run();
    double connected = call.connectedAt();
    ASSERT_GE(connected, 0);
    std::vector<double> ends = call.lineEndsAlone();
    ASSERT_EQ(ends.size(), 1 + c.wakeUps.size()) << joined(call.shownAfterConnect());
    EXPECT_NEAR(ends[0] - connected, c.firstLineEnd, 0.12);
    // a wake-up time is taken as a whole second, as a start time is
    for (std::size_t i = 0; i < c.wakeUps.size(); ++i) {
      EXPECT_NEAR(ends[i + 1] - ends[0], c.wakeUps[i], 0.6) << i;
    }
    EXPECT_EQ(call.rig.app().vars.sendWakeUps, NO);
    string firstAnswer = c.kind == Kind::trw ? "HOST01\r\n" : call.signOnLine();
    std::vector<double> answered = call.rig.serial.sendTimes(firstAnswer);
    ASSERT_EQ(answered.size(), 1u);
    // TRW's "SIGNING ON" gives way at once to "Sending host name"
    double prompt = call.shownAt(c.kind == Kind::trw ? "Sending host name" : "SIGNING ON");
    EXPECT_NEAR(answered[0] - prompt, c.signOnAfterPrompt, 0.12);
    string sent = call.rig.serial.sent();
    EXPECT_EQ(sent.substr(sent.size() - 1) == "\x04", c.eot) << "EOT ends Equifax and TRW only";
    std::vector<string> expected = {"CONNECTED"};
    if (c.kind == Kind::trw) {
      expected.insert(expected.end(), {"Sending host name", "Hostname Sent", "SENDING UIC"});
    } else {
      expected.push_back("SIGNING ON");
    }
    expected.insert(expected.end(), {"GETTING REPORT", "GOT REPORT", "HANGING UP"});
    EXPECT_EQ(joined(call.shownAfterConnect()), joined(expected));
    EXPECT_EQ(call.hangUps(), 1);
    EXPECT_TRUE(call.rig.portClosedEverywhere());
  }
}

TEST(BureauCallSteps, TheInquiryFollowsTheReadyPromptAfterASecond) {
  for (Kind kind : {Kind::equifax, Kind::trw, Kind::transUnion}) {
    for (int type : {1, 4}) {
      SCOPED_TRACE(string(nameOf(kind)) + " type " + std::to_string(type));
      ScriptedCall call(kind, type);
      call.script({});
      call.run();
      string ready = type == 4 ? "SEARCHING SOCIAL SECURITY NUMBER" : "GETTING REPORT";
      string got = type == 4 && kind != Kind::transUnion ? "GOT SS# SEARCH" : "GOT REPORT";
      double shown = call.shownAt(ready);
      ASSERT_GE(shown, 0) << joined(call.shownAfterConnect());
      std::vector<double> sent = call.rig.serial.sendTimes(call.inquiry());
      ASSERT_EQ(sent.size(), 1u);
      // Trans Union does not pause after its ready prompt for a search.
      double pause = kind == Kind::transUnion && type == 4 ? 0 : 1;
      EXPECT_NEAR(sent[0] - shown, pause, 0.15);
      EXPECT_GE(call.shownAt(got), 0) << joined(call.shownAfterConnect());
    }
  }
}

struct FailureCase {
  Kind kind;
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
      {Kind::equifax, without(false, true, true), {"CONNECTED", "TIMEOUT", "HANGING UP"}, 2},
      {Kind::equifax, without(true, true, false),
       {"CONNECTED", "SIGNING ON", "TIMEOUT", "HANGING UP"}, 2},
      {Kind::trw, without(false, true, true), {"CONNECTED", "TIMEOUT", "HANGING UP"}, 2},
      {Kind::trw, without(true, false, true),
       {"CONNECTED", "Sending host name", "Hostname Sent", "TIMEOUT", "HANGING UP"}, 2},
      {Kind::trw, without(true, true, false),
       {"CONNECTED", "Sending host name", "Hostname Sent", "SENDING UIC", "TIMEOUT", "HANGING UP"},
       2},
      {Kind::transUnion, without(false, true, true), {"CONNECTED", "TIMEOUT", "HANGING UP"}, 2},
      {Kind::transUnion, without(true, true, false),
       {"CONNECTED", "SIGNING ON", "TIMEOUT", "HANGING UP"}, 2},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(nameOf(c.kind));
    ScriptedCall call(c.kind, 1);
    call.script(c.conversation);
    call.run();
    EXPECT_EQ(joined(call.shownAfterConnect()), joined(c.seen));
    EXPECT_EQ(call.hangUps(), c.hangUps);
    EXPECT_TRUE(call.rig.portClosedEverywhere());
    EXPECT_FALSE(call.rig.t.dir.has(reportFileName)) << "no outputs before the ready prompt";
    EXPECT_EQ(call.rig.serial.sent().find('\x04'), string::npos);
  }
}

TEST(BureauCallSteps, LimitOfEachWaitCountsFromItsStart) {
  struct Case {
    Kind kind;
    Conversation conversation;
    const char* startShown;  // the message shown when the failing wait began
    double limit;
  };
  const Case cases[] = {
      {Kind::equifax, without(true, true, false), "SIGNING ON", 30},
      {Kind::trw, without(true, false, true), "Hostname Sent", 10},
      {Kind::trw, without(true, true, false), "SENDING UIC", 10},
      // the sign-on line goes out a second after "GO-"
      {Kind::transUnion, without(true, true, false), "SIGNING ON", 1 + 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(string(nameOf(c.kind)) + " after " + c.startShown);
    ScriptedCall call(c.kind, 1);
    call.script(c.conversation);
    call.run();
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
    Kind kind;
    bool escape;
    string reportEnd;
    std::vector<string> seen;  // from the ready prompt on
    int hangUps;
  };
  const string report = "GETTING REPORT";
  const Case cases[] = {
      {"ESC", Kind::equifax, true, "", {report, "USER ABORTED", "HANGING UP", "LOST CARRIER", "HANGING UP"}, 2},
      {"NO CARRIER", Kind::trw, false, "\r\nNO CARRIER\r\n", {report, "LOST CARRIER", "HANGING UP"}, 1},
      {"time-out", Kind::transUnion, false, "", {report, "TIMEOUT", "HANGING UP"}, 2},
      {"time-out", Kind::equifax, false, "", {report, "TIMEOUT", "HANGING UP"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(string(c.name) + " " + nameOf(c.kind));
    ScriptedCall call(c.kind, 1);
    Conversation conversation;
    conversation.reportEnd = c.reportEnd;
    conversation.endMarkerSet = true;
    call.script(conversation);
    if (c.escape) call.rig.t.keys.whenScreenShows(report).escape();
    call.run();
    std::vector<string> seen = call.shownAfterConnect();
    seen.erase(seen.begin(), std::find(seen.begin(), seen.end(), report));
    EXPECT_EQ(joined(seen), joined(c.seen));
    EXPECT_EQ(call.hangUps(), c.hangUps);
    EXPECT_TRUE(call.rig.portClosedEverywhere());
    if (c.hangUps == 2) {
      string sent = call.rig.serial.sent();
      EXPECT_EQ(sent.substr(sent.size() - call.inquiry().size()), call.inquiry())
          << "nothing, not even EOT, follows the inquiry once the line is hung up";
    }
    ASSERT_TRUE(call.rig.t.dir.has(reportFileName));
    EXPECT_EQ(call.rig.t.dir.read(reportFileName).find(call.endMarker()), string::npos);
  }
}

}  // namespace

}  // namespace burolink
