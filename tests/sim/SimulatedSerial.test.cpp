// The simulated serial driver: pacing in virtual time, the receive ring with
// XON/XOFF both ways, carrier watch, ports and their failures.
#include <gtest/gtest.h>

#include <string>

#include "BureauScript.h"
#include "support/SimHarness.h"

namespace burolink {

namespace {

const std::string dc3 = "\x13";

std::string readAll(SimulatedSerial& serial) {
  // Stops as soon as dataWaiting says 0, so a watched port that has lost its carrier reads as
  // empty although bytes are still in the ring.
  std::string got;
  while (serial.dataWaiting()) got += static_cast<char>(serial.readChar());
  return got;
}

// Connects to Trans Union and sends everything up to the inquiry.
void toTransUnionReport(SimHarness& h) {
  ASSERT_EQ(h.serial.openPort(h.world.modemOnPort, standardLineFormat(2400)), 0);
  h.serial.sendText("ATE0\r\nATDT18005550102\r\n");
  h.run(7);
  // The watch goes on only after the connection: without a carrier a watched port hides the
  // modem's replies and drops what is sent.
  h.serial.setCarrierWatch(CarrierWatch::watched);
  h.serial.sendText("\r\n");
  h.run(2);
  h.serial.sendText("S Q8047,612,T,H" + dc3);
  h.run(2);
  // Drops the modem's replies and the bureau's prompts, so that the next byte read is the first of
  // the report and can be compared with reportStream.
  h.serial.flushInput();
  h.serial.sendText("I SAMPLE,JOHN,,,* 1,MAIN,ST,ANYTOWN,CA,99999,*" + dc3);
}

TEST(SimulatedSerial, BytesArriveAtTheLineSpeed) {
  struct Case {
    long speed;
    long lineBytesPerSecond;
    long bureauPace;
    long perSecond;  // expected bytes a second
  };
  // Each row makes a different limit the slowest. 2400 bit/s at ten bits a byte gives 240 bytes a
  // second; -1 leaves the rate to the port speed, 100 puts the line below it, and a bureau pace of
  // 30 is slower than the line.
  const Case cases[] = {
      {2400, -1, 0, 240}, {1200, -1, 0, 120}, {2400, 100, 0, 100}, {2400, -1, 30, 30},
  };
  for (const Case& c : cases) {
    SimHarness h;
    h.world.lineBytesPerSecond = c.lineBytesPerSecond;
    BureauSetup& tu = h.world.bureau(Bureau::transUnion);
    // Even at 240 bytes a second this lasts about 417 s, so the report cannot end while the bytes
    // are being counted.
    tu.report = generatedReportBytes(100000);
    tu.bytesPerSecond = c.bureauPace;
    tu.reportDelay = 0;
    ASSERT_EQ(h.serial.openPort(1, standardLineFormat(c.speed)), 0);
    h.serial.sendText("ATE0\r\nATDT18005550102\r\n");
    h.run(7);
    h.serial.sendText("\r\n");
    h.run(2);
    h.serial.sendText("S Q8047,612,T,H" + dc3);
    h.run(2);
    h.serial.flushInput();
    h.serial.sendText("I X,Y,,,* 1,A,ST,B,CA,9,*" + dc3);
    h.run(1);
    readAll(h.serial);
    h.run(5);
    // At 240 a second this expects 1200 bytes, give or take 240 / 10 + 2 = 26.
    long got = static_cast<long>(readAll(h.serial).size());
    EXPECT_NEAR(static_cast<double>(got), 5.0 * static_cast<double>(c.perSecond),
                static_cast<double>(c.perSecond / 10 + 2))
        << c.speed << " " << c.bureauPace;
  }
}

TEST(SimulatedSerial, RingHoldsTheFarEndWithXoffAndLosesNothing) {
  SimHarness h;
  h.world.lineBytesPerSecond = 0;  // as fast as possible
  BureauSetup& tu = h.world.bureau(Bureau::transUnion);
  tu.report = generatedReportBytes(50000);
  toTransUnionReport(h);
  h.run(3);
  EXPECT_TRUE(h.serial.xoffSent());
  EXPECT_GT(h.serial.waitingCount(), SimulatedSerial::xoffAbove);
  EXPECT_LE(h.serial.waitingCount(), SimulatedSerial::ringSize);
  std::string got;
  // The bell ends a Trans Union report. Draining the ring lets the far end go on and the run of
  // one tick moves time, so the loop needs both; the limit of 1000 s ends a transfer that stalls.
  while (got.find('\x07') == std::string::npos) {
    while (h.serial.dataWaiting()) got += static_cast<char>(h.serial.readChar());
    h.run(VirtualClock::tick);
    ASSERT_LT(h.now(), 1000);
  }
  EXPECT_EQ(h.serial.overruns(), 0);
  EXPECT_EQ(got, reportStream(tu));
  // Below, only XON is searched for, because the inquiry text itself holds DC3.
  EXPECT_GT(h.serial.flowControlBytes(), 10);
  // Flow control went to the line, never into what the program sent.
  EXPECT_EQ(h.transcript().find('\x11'), std::string::npos);
}

TEST(SimulatedSerial, AFarEndIgnoringXoffOverrunsTheRing) {
  SimHarness h;
  h.world.lineBytesPerSecond = 0;
  BureauSetup& tu = h.world.bureau(Bureau::transUnion);
  tu.report = generatedReportBytes(50000);
  tu.ignoreXoff = true;
  toTransUnionReport(h);
  h.run(3);
  EXPECT_EQ(h.serial.waitingCount(), SimulatedSerial::ringSize);
  // Every byte the full ring had no room for counts as one overrun, so lost and kept bytes add up
  // to the whole stream. This needs the unpaced line, which delivers all of it within the three
  // seconds.
  EXPECT_EQ(h.serial.overruns() + SimulatedSerial::ringSize,
            static_cast<long>(reportStream(tu).size()));
}

TEST(SimulatedSerial, XoffFromTheFarEndHoldsSendTextUntilXon) {
  SimHarness h;
  ASSERT_EQ(h.serial.openPort(1, standardLineFormat(2400)), 0);
  // The literal is split because "\x13B" would be read as one hex escape. A comes before the XOFF
  // and B after it: the far end's own data still arrives while sending is held.
  h.sim.inject(h.now(), "A\x13" "B");
  h.run(1);
  EXPECT_TRUE(h.serial.heldByXoff());
  // The far end lets go a second later; the held send lets virtual time
  // pass until then, and nothing goes out before.
  const double xonAt = h.now() + 1;
  // Keeps this marker if the hook never gets to inject, so the check for an empty transcript below
  // cannot pass by accident; it also makes the hook inject XON just once.
  std::string sentWhileHeld = "unreleased";
  h.test.idle.onTick.push_back([&](double now) {
    if (now < xonAt || sentWhileHeld != "unreleased") return;
    sentWhileHeld = h.transcript();
    h.sim.inject(now, "\x11");
  });
  EXPECT_EQ(h.serial.sendText("ATE0\r"), 0);
  EXPECT_EQ(sentWhileHeld, "");
  EXPECT_GE(h.serial.sent().at(0).time, xonAt);
  EXPECT_LT(h.serial.sent().at(0).time, xonAt + 0.5);
  EXPECT_EQ(h.serial.sendText("AT\r"), 0);
  EXPECT_FALSE(h.serial.heldByXoff());
  EXPECT_EQ(h.transcript(), "ATE0\rAT\r");
  EXPECT_EQ(h.serial.sent().size(), 2u);  // one record a sendText
  std::string got = readAll(h.serial);
  h.run(1);
  got += readAll(h.serial);
  // The first command is echoed because echo is still on; it turns echo off, so "AT\r" brings only
  // its answer.
  EXPECT_EQ(got, "AB" "ATE0\r\r\nOK\r\n\r\nOK\r\n");  // XON and XOFF never reach readChar
}

TEST(SimulatedSerial, ASendHeldPastTheBoundFailsInVirtualTime) {
  SimHarness h;
  ASSERT_EQ(h.serial.openPort(1, standardLineFormat(2400)), 0);
  h.sim.inject(h.now(), "\x13");
  h.run(1);
  const double before = h.now();
  EXPECT_EQ(h.serial.sendText("ATZ\r"), serialerror::transmitTimeout);
  EXPECT_EQ(h.serial.lastError(), serialerror::transmitTimeout);
  EXPECT_NE(h.serial.failureDetail().find("COM1"), std::string::npos) << h.serial.failureDetail();
  EXPECT_NEAR(h.now() - before, 10.0, 0.1);  // the send bound, passed on the virtual clock
  EXPECT_EQ(h.transcript(), "");
  EXPECT_TRUE(h.serial.sent().empty());
}

TEST(SimulatedSerial, AfterXonTheHeldReportResumesAtTheLinePace) {
  SimHarness h;
  BureauSetup& tu = h.world.bureau(Bureau::transUnion);
  tu.report = generatedReportBytes(100000);
  tu.reportDelay = 0;
  toTransUnionReport(h);
  h.run(1);
  readAll(h.serial);
  h.serial.sendText("\x13");  // the program holds the report
  h.run(0.5);
  readAll(h.serial);
  h.run(10);
  EXPECT_EQ(readAll(h.serial), "");
  h.serial.sendText("\x11");
  std::string resumed;
  for (int tick = 0; tick < 18; ++tick) {  // about a second
    h.run(VirtualClock::tick);
    resumed += readAll(h.serial);
  }
  // Ten held seconds would be 2400 bytes at this speed; about 240 shows that they were not saved
  // up and released in one burst.
  EXPECT_NEAR(static_cast<double>(resumed.size()), 240.0, 30.0);
  EXPECT_EQ(h.serial.overruns(), 0);
  // The bytes read last are the last the bureau has sent, so its count gives their place: with
  // 1000 sent and 240 read, the comparison starts at offset 760. A gap or a repeat around the hold
  // would shift the text.
  EXPECT_EQ(resumed, reportStream(tu).substr(h.log(Bureau::transUnion).reportBytesSent - resumed.size(), resumed.size()));
}

TEST(SimulatedSerial, CarrierWatchHidesDataAndDropsSends) {
  SimHarness h;
  h.world.bureau(Bureau::equifax).dropAfterSeconds = 8;
  ASSERT_EQ(h.serial.openPort(1, standardLineFormat(2400)), 0);
  h.serial.sendText("ATE0\r\nATDT18005550101\r\n");
  h.run(7);
  h.serial.setCarrierWatch(CarrierWatch::watched);
  EXPECT_EQ(readAll(h.serial), "ATE0\r\r\nOK\r\n\r\nCONNECT 2400\r\n");
  h.serial.sendText("\r\n");
  h.run(0.2);  // the banner starts
  h.run(8);    // and the carrier drops while it waits unread
  EXPECT_EQ(h.serial.carrierLost(), 1);
  EXPECT_GT(h.serial.waitingCount(), 0);
  EXPECT_EQ(h.serial.dataWaiting(), 0);
  std::size_t before = h.transcript().size();
  h.serial.sendText("482KM35-70,JD,F." + dc3);
  EXPECT_EQ(h.transcript().size(), before);
  h.serial.setCarrierWatch(CarrierWatch::ignored);
  EXPECT_EQ(h.serial.dataWaiting(), 1);
}

TEST(SimulatedSerial, PortsOpenFailAndClose) {
  struct Case {
    int port;
    int error;  // set for that port
    int expected;
  };
  const Case cases[] = {
      {0, 0, serialerror::badPortNumber},     {5, 0, serialerror::badPortNumber},
      {2, serialerror::portAbsent, serialerror::portAbsent},
      {3, serialerror::portInUse, serialerror::portInUse}, {4, 0, 0},
  };
  for (const Case& c : cases) {
    SimHarness h;
    if (c.port >= 1 && c.port <= 4) h.world.openError[c.port] = c.error;
    EXPECT_EQ(h.serial.openPort(c.port, standardLineFormat(2400)), c.expected) << c.port;
    EXPECT_EQ(h.serial.lastError(), c.expected);
    EXPECT_EQ(h.serial.isOpen(), c.expected == 0);
    EXPECT_EQ(h.serial.openCount(c.port), c.expected == 0 ? 1 : 0);
  }
  SimHarness h;
  h.world.modemOnPort = 2;
  ASSERT_EQ(h.serial.openPort(1, standardLineFormat(2400)), 0);
  h.serial.sendText("at\r\n");
  h.run(1);
  EXPECT_EQ(h.serial.dataWaiting(), 0);  // a silent port
  ASSERT_EQ(h.serial.openPort(2, standardLineFormat(2400)), 0);
  EXPECT_EQ(h.serial.closeCount(), 1);  // the open port was closed first
  h.serial.sendText("at\r\n");
  h.run(1);
  // The echo goes byte by byte: "at\r" comes back, the CR starts the command and its answer, and
  // the LF is echoed after that.
  EXPECT_EQ(readAll(h.serial), "at\r\r\nOK\r\n\n");
  h.serial.closePort();
  h.serial.closePort();
  EXPECT_FALSE(h.serial.isOpen());
  EXPECT_EQ(h.sentOn(1), "at\r\n");
  EXPECT_EQ(h.sentOn(2), "at\r\n");
  // A send on a closed port reports no error, yet its text reaches no transcript.
  EXPECT_EQ(h.serial.sendText("lost"), 0);
  EXPECT_EQ(h.transcript(), "at\r\nat\r\n");
}

}  // namespace

}  // namespace burolink
