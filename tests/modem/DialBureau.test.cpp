#include <gtest/gtest.h>

#include <string>

#include "modem/ModemLink.h"
#include "modem/ModemRig.h"
#include "ui/ProgramState.h"

namespace burolink {

namespace {

const std::string initCommand = "AT X4";
const std::string initString = initCommand + "\r\n";  // as it goes on the line
const std::string dialCommand = "ATDT5551234\r\n";

struct DialRun {
  bool result;
  std::string phoneNumber;
};

// The port as initModem leaves it: open, carrier ignored.
DialRun runDial(ModemRig& rig, int timeLimit = 35) {
  rig.serial.openPort(2, standardLineFormat(2400));
  rig.serial.setCarrierWatch(CarrierWatch::ignored);
  DialRun run{false, "5551234"};
  run.result = dialBureau(rig.call(), "ATDT", run.phoneNumber, timeLimit, initCommand);
  return run;
}

TEST(DialBureau, ConnectEndsTheDialingWithCarrierWatchOn) {
  ModemRig rig;
  rig.serial.expect(dialCommand).reply("ATDT5551234\r\r\nCONNECT 2400\r\n", 8).carrier(true, 8);
  DialRun run = runDial(rig);
  EXPECT_TRUE(run.result);
  EXPECT_EQ(run.phoneNumber, "5551234");  // the caller's string is left as it was
  EXPECT_EQ(rig.serial.sent(), initString + dialCommand);
  EXPECT_EQ(rig.serial.watchMode(), CarrierWatch::watched);
  EXPECT_TRUE(rig.serial.isOpen());
  EXPECT_GE(rig.shownAt("Dialing, Try # 1"), 0);
  EXPECT_EQ(rig.t.text(13, 29, 9), "CONNECTED");
  std::vector<double> init = rig.serial.sendTimes(initString);
  std::vector<double> dial = rig.serial.sendTimes(dialCommand);
  ASSERT_EQ(init.size(), 1u);
  ASSERT_EQ(dial.size(), 1u);
  EXPECT_NEAR(dial[0] - init[0], 1.0, 0.1);  // the pause between the two
}

TEST(DialBureau, BusyOrNoDialToneRedialsWithTheCounterRisingUntilConnect) {
  for (std::string reason : {"BUSY", "NO DIALTONE"}) {
    ModemRig rig;
    rig.serial.expect(dialCommand).times(2).reply(reason + "\r\n", 2);
    rig.serial.expect(dialCommand).reply("CONNECT 2400\r\n", 10).carrier(true, 10);
    EXPECT_TRUE(runDial(rig).result) << reason;
    EXPECT_EQ(rig.serial.sent(), initString + dialCommand + "ATH0\r\n" + initString + dialCommand +
                                     "ATH0\r\n" + initString + dialCommand)
        << reason;
    double first = rig.shownAt(reason);
    double second = rig.shownAt("Dialing, Try # 2");
    double third = rig.shownAt("Dialing, Try # 3");
    ASSERT_GE(first, 0) << reason;
    EXPECT_NEAR(second - first, 3.0, 0.2) << reason;  // the reason stays 3 seconds
    EXPECT_NEAR(third - second, 1.0 + 2.0 + 3.0, 0.3) << reason;
    EXPECT_EQ(rig.timesShown(reason), 2) << reason;
  }
}

TEST(DialBureau, BusyLineIsRedialledWithoutLimitUntilEsc) {
  ModemRig rig;
  rig.serial.expect(dialCommand).always().reply("BUSY\r\n", 2);
  rig.t.keys.atTime(57).escape();
  EXPECT_FALSE(runDial(rig).result);
  // each try: 1 s pause, 2 s until BUSY, 3 s showing it
  std::vector<double> tries = rig.serial.sendTimes(initString);
  EXPECT_EQ(tries.size(), 10u);
  EXPECT_EQ(rig.serial.sendTimes(dialCommand).size(), tries.size());
  for (int n = 1; n <= 10; ++n) EXPECT_GE(rig.shownAt("Dialing, Try # " + std::to_string(n)), 0) << n;
  EXPECT_GE(rig.shownAt("USER ABORTED"), 56.9);
  EXPECT_TRUE(rig.portClosedEverywhere());
}

TEST(DialBureau, NoAnswerWithinTheLimitIsATimeoutAndTheNextTryFollows) {
  for (int limit : {35, 45}) {
    ModemRig rig;
    rig.t.keys.atTime(limit + 10).escape();
    EXPECT_FALSE(runDial(rig, limit).result) << limit;
    double timeout = rig.shownAt("TIMEOUT");
    EXPECT_NEAR(timeout, limit, 0.6) << limit;
    std::vector<double> hangUps = rig.serial.sendTimes("ATH0\r\n");
    ASSERT_GE(hangUps.size(), 1u);
    EXPECT_NEAR(hangUps[0], timeout, 0.1) << limit;
    EXPECT_NEAR(rig.shownAt("Dialing, Try # 2"), timeout + 3.0, 0.2) << limit;
    EXPECT_EQ(rig.serial.sendTimes(initString).size(), 2u) << limit;
    EXPECT_EQ(rig.timesShown("TIMEOUT"), 1) << limit;  // the second try gets a fresh limit
    EXPECT_TRUE(rig.portClosedEverywhere()) << limit;
  }
}

TEST(DialBureau, EscAbandonsTheCallInEveryWait) {
  struct Case {
    double escAt;
    bool throughHangUp;  // ESC seen right after the dial command: hung up by DTR pulse and close
  };
  // 0.5: during the pause before the dial command; 10: waiting for an answer;
  // 4: while BUSY is shown.
  for (Case c : {Case{0.5, true}, Case{10, false}, Case{4, false}}) {
    ModemRig rig;
    rig.serial.expect(dialCommand).reply("BUSY\r\n", 2);
    rig.t.keys.atTime(c.escAt).escape();
    EXPECT_FALSE(runDial(rig).result) << c.escAt;
    std::vector<double> hangUps = rig.serial.sendTimes("ATH0\r\n");
    ASSERT_FALSE(hangUps.empty()) << c.escAt;
    EXPECT_NEAR(hangUps.back(), c.escAt, 2.2) << c.escAt;
    EXPECT_NEAR(rig.now() - hangUps.back(), c.throughHangUp ? 3.35 : 3.05, 0.15) << c.escAt;
    // with the line hung up at once, "HANGING UP" replaces "USER ABORTED"
    EXPECT_GE(rig.shownAt(c.throughHangUp ? "HANGING UP" : "USER ABORTED"), 0) << c.escAt;
    EXPECT_EQ(rig.serial.sent().substr(rig.serial.sent().size() - 6), "ATH0\r\n") << c.escAt;
    EXPECT_EQ(rig.serial.dtrChanges().size(), c.throughHangUp ? 5u : 3u) << c.escAt;
    std::vector<SerialEvent> dtr = rig.serial.dtrChanges();
    ASSERT_GE(dtr.size(), 3u);
    EXPECT_EQ(dtr[1].value, 0) << c.escAt;  // dropped, then raised again
    EXPECT_EQ(dtr.back().value, 1) << c.escAt;
    EXPECT_TRUE(rig.portClosedEverywhere()) << c.escAt;
  }
}

}  // namespace

}  // namespace burolink
