#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "modem/ModemLink.h"
#include "modem/ModemRig.h"
#include "support/ProgressLine.h"
#include "ui/Primitives.h"
#include "ui/ProgramState.h"

namespace burolink {

namespace {

using namespace std::string_literals;

struct Arrival {
  double at;
  std::string bytes;
};

// A connected call: port open, carrier present and watched.
void connect(ModemRig& rig, const std::vector<Arrival>& arrivals) {
  for (const Arrival& a : arrivals) rig.serial.at(a.at).reply(a.bytes);
  rig.serial.whenOpened().carrier(true);
  rig.serial.openPort(2, standardLineFormat(2400));
  rig.serial.setCarrierWatch(CarrierWatch::watched);
}

TEST(WaitForText, FindsTheTargetAsSoonAsItsLastByteIsIn) {
  struct Case {
    std::string target;
    std::vector<Arrival> arrivals;
    bool result;
    double endsAt;
  };
  const Case cases[] = {
      {"-ON", {{1, "PLEASE SIGN"}, {2, "-O"}, {3, "N\r\n"}}, true, 3},
      {"UIC:", {{1, "U"}, {2, "I"}, {4, "C"}, {6, ":"}}, true, 6},
      {"\f", {{2, "\r\nCREDIT REPORT\r\n\f"}}, true, 2},
      {"GO", {{1, "G\0O"s}, {5, "GO"}}, true, 5},  // zero bytes are collected too
      {"Name:", {{1, "name:"}, {2, "Name"}}, false, 10 + 1 + 0.33},
  };
  for (const Case& c : cases) {
    ModemRig rig;
    connect(rig, c.arrivals);
    EXPECT_EQ(waitForText(rig.call(), c.target, 10, "SIGNING ON"), c.result) << c.target;
    EXPECT_NEAR(rig.now(), c.endsAt, 0.15) << c.target;
    if (c.result) {
      EXPECT_EQ(rig.t.text(13, 28, 10), "SIGNING ON") << c.target;
      EXPECT_TRUE(rig.serial.isOpen()) << c.target;
    } else {
      EXPECT_NEAR(rig.shownAt("TIMEOUT"), 10, 0.25);
      EXPECT_NEAR(rig.shownAt("HANGING UP"), 11, 0.25);
      EXPECT_TRUE(rig.portClosedEverywhere());
    }
  }
}

// When the prompt never comes, the row under "TIMEOUT" shows the last line
// the far end did send, so a refused sign-on is read instead of guessed.
TEST(WaitForText, ATimeOutShowsTheLastLineTheFarEndSent) {
  const std::string blank(progressWidth, ' ');
  struct Case {
    const char* name;
    std::vector<Arrival> arrivals;
    std::string row14;  // columns 11 to 54
  };
  const Case cases[] = {
      {"a refused sign-on", {{1, "\r\nINVALID MEMBER NUMBER 482KM35\r\n"}},
       std::string(8, ' ') + "INVALID MEMBER NUMBER 482KM35" + std::string(7, ' ')},
      {"a prompt of its own, not ended", {{1, "WELCOME\r\n"}, {2, "PASSWORD?"}},
       std::string(18, ' ') + "PASSWORD?" + std::string(17, ' ')},
      {"nothing came", {}, blank},
      {"only line ends, blanks and noise", {{1, "\r\n  \r\n\x11\x13\0\x7f\r\n"s}}, blank},
  };
  for (const Case& c : cases) {
    ModemRig rig;
    connect(rig, c.arrivals);
    EXPECT_FALSE(waitForText(rig.call(), "-ON", 10, "SIGNING ON")) << c.name;
    EXPECT_EQ(rig.t.text(14, 11, progressWidth), c.row14) << c.name;
    EXPECT_EQ(rig.t.text(13, 28, 10), "HANGING UP") << c.name << ": the message row goes on as before";
  }
}

// Nothing came that could be shown: the box under the window tells what the
// driver knows (bytes held back by a low carrier, a connection gone). A last
// line shown says enough on its own.
TEST(WaitForText, ATimeOutWithNothingShownTellsWhatTheDriverKnows) {
  const std::string detail = "COM2 = /dev/ttyUSB0: the modem reports no carrier (DCD) while data arrives: check "
                             "its cable";
  struct Case {
    const char* name;
    std::vector<Arrival> arrivals;
    bool boxed;
  } cases[] = {
      {"nothing came", {}, true},
      {"a last line came", {{1, "PASSWORD?"}}, false},
  };
  for (const Case& c : cases) {
    ModemRig rig;
    connect(rig, c.arrivals);
    rig.serial.quietDetail = detail;
    EXPECT_FALSE(waitForText(rig.call(), "-ON", 10, "SIGNING ON")) << c.name;
    // The box under the window, over the rows the words need.
    std::string boxed = boxRowsText(rig.t.screen(), 20);
    EXPECT_EQ(boxed == detail, c.boxed) << c.name << ": " << boxed;
  }
}

// The dues the wait slept toward, as seconds after its start, each once.
std::vector<double> distinctDues(const std::vector<double>& dues, double start) {
  std::vector<double> distinct;
  for (double due : dues) {
    double relative = due == Idle::nothingDue ? due : due - start;
    if (distinct.empty() || distinct.back() != relative) distinct.push_back(relative);
  }
  return distinct;
}

TEST(WaitForText, SleepsUntilTheNextWakeUpOrTheLimit) {
  struct Case {
    int wakeUps;
    std::vector<double> dues;
  };
  const Case cases[] = {
      {true, {1, 4, 7, 10}},  // the first second is the wait before the first wake-up
      {false, {10}},
  };
  for (const Case& c : cases) {
    ModemRig rig;
    connect(rig, {});
    rig.call().sendWakeUps = c.wakeUps;
    double start = std::round(rig.t.clock.secondsSinceMidnight());
    EXPECT_FALSE(waitForText(rig.call(), "-ON", 10, "SIGNING ON"));
    EXPECT_EQ(distinctDues(rig.t.idle.dues, start), c.dues) << c.wakeUps;
  }
}

TEST(WaitForText, WakeUpsGoOutAfterOneSecondThenEveryThree) {
  struct Case {
    int wakeUps;
    std::vector<Arrival> arrivals;
    int limit;
    std::vector<double> sends;
  };
  const Case cases[] = {
      {true, {}, 35, {1, 4, 7, 10, 13, 16, 19, 22, 25, 28, 31, 34}},
      {true, {{9.5, "-ON"}}, 35, {1, 4, 7}},
      {false, {}, 35, {}},
  };
  for (const Case& c : cases) {
    ModemRig rig;
    connect(rig, c.arrivals);
    rig.call().sendWakeUps = c.wakeUps;
    waitForText(rig.call(), "-ON", c.limit, "SIGNING ON");
    std::vector<double> sends = rig.serial.sendTimes("\r\n");
    ASSERT_EQ(sends.size(), c.sends.size());
    for (std::size_t i = 0; i < sends.size(); ++i) EXPECT_NEAR(sends[i], c.sends[i], 0.15) << i;
    EXPECT_FALSE(rig.call().sendWakeUps);
  }
}

TEST(WaitForText, EscHangsUpAndEndsTheWaitEvenInTheTargetsPass) {
  struct Case {
    std::vector<Arrival> arrivals;
    bool result;
    std::string lastMessage;
  };
  const Case cases[] = {
      {{{1, "G"}}, false, "HANGING UP"},
      {{{1, "G"}, {5, "O"}}, false, "HANGING UP"},  // the "O" and ESC in the same pass
  };
  for (const Case& c : cases) {
    ModemRig rig;
    connect(rig, c.arrivals);
    rig.call().sendWakeUps = true;
    rig.t.keys.atTime(5).escape();
    EXPECT_EQ(waitForText(rig.call(), "GO", 30, "GETTING REPORT"), c.result);
    EXPECT_NEAR(rig.now(), 5.35, 0.15);
    EXPECT_NE(rig.t.row(13).find(c.lastMessage), std::string::npos) << rig.t.row(13);
    EXPECT_EQ(rig.serial.dtrChanges().size(), 1u + 4u);  // hung up either way
    EXPECT_TRUE(rig.portClosedEverywhere());
    EXPECT_FALSE(rig.call().sendWakeUps);
  }
}

TEST(WaitForText, DebugModeEchoesEveryByteRawInRedAtTheCursor) {
  for (bool debug : {true, false}) {
    ModemRig rig;
    connect(rig, {{1, "AB\r\nC\x01"}});
    rig.app().vars.debugMode = debug;
    EXPECT_TRUE(waitForText(rig.call(), "\x01", 10, "SIGNING ON"));
    // A and B went to row 13 (the message has replaced them since); CR and
    // LF each moved the cursor to a new line.
    EXPECT_EQ(rig.t.text(15, 1, 2), debug ? "C\x01" : "  ") << debug;
    if (debug) {
      EXPECT_EQ(rig.t.foreground(15, 1), 4);
      EXPECT_EQ(rig.t.background(15, 1), 7);
    }
  }
}

TEST(HangUp, DropsDtrForATenthOfASecondAndClosesThePortTwice) {
  ModemRig rig;
  connect(rig, {});
  int closeCalls = 0;
  rig.serial.onClosePort = [&] { ++closeCalls; };
  hangUp(rig.call());
  std::vector<SerialEvent> dtr = rig.serial.dtrChanges();
  ASSERT_EQ(dtr.size(), 1u + 4u);
  std::vector<long> levels;
  for (std::size_t i = 1; i < dtr.size(); ++i) levels.push_back(dtr[i].value);
  EXPECT_EQ(levels, (std::vector<long>{0, 1, 0, 1}));
  // a tenth of a second on the tick clock: two ticks, at times three
  EXPECT_GE(dtr[2].time - dtr[1].time, 0.1);
  EXPECT_LE(dtr[2].time - dtr[1].time, 0.17);
  EXPECT_EQ(closeCalls, 2);
  EXPECT_EQ(rig.serial.dtr(), 1);
  EXPECT_TRUE(rig.portClosedEverywhere());
  EXPECT_EQ(rig.t.text(13, 28, 10), "HANGING UP");
  EXPECT_EQ(rig.serial.sent(), "");  // the modem hangs up on DTR alone

  std::size_t logged = rig.serial.log.size();
  rig.t.screen().moveCursor(13, 11);
  rig.t.screen().write(std::string(44, ' '));
  hangUp(rig.call());  // again, with the line already down
  EXPECT_EQ(rig.serial.log.size(), logged);
  EXPECT_EQ(rig.t.text(13, 28, 10), "HANGING UP");
}

}  // namespace

}  // namespace burolink
