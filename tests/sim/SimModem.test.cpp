// The simulated Hayes modem, driven by hand through the simulated serial driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SimHarness.h"

namespace burolink {

namespace {

// A literal with NUL bytes in it, whole.
template <std::size_t n>
std::string bytes(const char (&literal)[n]) {
  // n counts the terminating NUL as well, so n - 1 is the text. Building from a plain char pointer
  // would stop at the first NUL: "ATZ\r\0\r\nOK\r\n\n" is 12 characters, of which 4 would be left.
  return std::string(literal, n - 1);
}

std::string readAll(SimulatedSerial& serial) {
  std::string got;
  while (serial.dataWaiting()) got += static_cast<char>(serial.readChar());
  return got;
}

// Sends a line and lets a few seconds of line time pass; returns what came back.
std::string command(SimHarness& h, const std::string& line, double seconds = 1.0) {
  // An empty line sends nothing and just lets time pass, which later tests use to wait for a
  // result.
  h.serial.sendText(line);
  h.run(seconds);
  return readAll(h.serial);
}

// Returns void because ASSERT needs it. A failure ends this helper alone; the calling test goes
// on.
void openModem(SimHarness& h, long speed = 2400) {
  ASSERT_EQ(h.serial.openPort(h.world.modemOnPort, standardLineFormat(speed)), 0);
}

TEST(SimModem, AnswersCommandLinesWithEchoAndResultCodes) {
  struct Case {
    std::vector<std::string> before;  // lines sent first, answers ignored
    std::string line;
    std::string answer;
  };
  // In the first row the modem echoes "at\r", answers at the CR with "\r\nOK\r\n", and only then
  // echoes the "\n" still to come, which is why the answer ends in an extra newline.
  const Case cases[] = {
      {{}, "at\r\n", "at\r\r\nOK\r\n\n"},
      {{}, "AT\r", "AT\r\r\nOK\r\n"},
      {{}, "aT&F\r", "aT&F\r\r\nOK\r\n"},
      {{}, "ATZ\r", "ATZ\r\r\nOK\r\n"},
      {{}, "ATV1X4M1F5%C0\\N0\r", "ATV1X4M1F5%C0\\N0\r\r\nOK\r\n"},
      {{}, "ATV1X4M1F4%C0\\N0\r", "ATV1X4M1F4%C0\\N0\r\r\nOK\r\n"},
      {{}, "AT S0=0 &C1&D2\r", "AT S0=0 &C1&D2\r\r\nOK\r\n"},
      {{}, "ATJ\r", "ATJ\r\r\nERROR\r\n"},
      {{}, "ATE2\r", "ATE2\r\r\nERROR\r\n"},
      {{}, "ATX5\r", "ATX5\r\r\nERROR\r\n"},
      {{}, "hello\r", "hello\r"},  // no AT: echoed, never answered
      {{"ATE0\r"}, "AT\r", "\r\nOK\r\n"},
      {{"ATE0\r", "ATE1\r"}, "AT\r", "AT\r\r\nOK\r\n"},
      {{"ATE0\r", "ATZ\r"}, "AT\r", "AT\r\r\nOK\r\n"},
      {{"ATE0V0\r"}, "AT\r", "0\r"},
      {{"ATE0V0\r"}, "ATJ\r", "4\r"},
      {{"ATE0Q1\r"}, "AT\r", ""},
      {{"ATE0\r"}, "ATH0\r", "\r\nOK\r\n"},
  };
  for (const Case& c : cases) {
    // A new modem for each row, because echo, verbosity and quiet settings stay in force from one
    // line to the next.
    SimHarness h;
    openModem(h);
    for (const std::string& line : c.before) command(h, line);
    EXPECT_EQ(command(h, c.line), c.answer) << c.line;
  }
}

TEST(SimModem, ModemFaults) {
  struct Case {
    const char* name;
    void (*setUp)(SimWorld&);
    std::string reset;
    std::string init;
  };
  const Case cases[] = {
      {"silent modem", [](SimWorld& w) { w.modem.answers = false; }, "", ""},
      {"OK to reset, ERROR to init", [](SimWorld& w) { w.modem.errorExceptReset = true; },
       "ATZ\r\r\nOK\r\n\n", "ATV1X4M1F5%C0\\N0\r\r\nERROR\r\n\n"},
      {"NUL before results", [](SimWorld& w) { w.modem.nulBeforeResults = true; },
       bytes("ATZ\r\0\r\nOK\r\n\n"), bytes("ATV1X4M1F5%C0\\N0\r\0\r\nOK\r\n\n")},
      {"modem on another port", [](SimWorld& w) { w.modemOnPort = 3; }, "", ""},
  };
  for (const Case& c : cases) {
    SimHarness h;
    c.setUp(h.world);
    // Port 1 is opened by number and not through openModem, which would follow the modem to port 3
    // and undo the last case.
    ASSERT_EQ(h.serial.openPort(1, standardLineFormat(2400)), 0) << c.name;
    EXPECT_EQ(command(h, "ATZ\r\n", 7), c.reset) << c.name;
    EXPECT_EQ(command(h, "ATV1X4M1F5%C0\\N0\r\n", 7), c.init) << c.name;
  }
}

TEST(SimModem, DialResultsWithFaultsForTheFirstTries) {
  struct Case {
    const char* name;
    void (*setUp)(SimWorld&);
    std::string dial;
    std::vector<std::string> results;  // one per try, in order
  };
  const Case cases[] = {
      {"answers at once", [](SimWorld&) {}, "ATDT1-800-555-0101\r", {"CONNECT 2400"}},
      {"busy twice", [](SimWorld& w) { w.modem.busyTries = 2; }, "ATDT1-800-555-0101\r",
       {"BUSY", "BUSY", "CONNECT 2400"}},
      {"no dial tone, then busy",
       [](SimWorld& w) {
         w.modem.noDialToneTries = 1;
         w.modem.busyTries = 1;
       },
       "ATDT 1 800 555 0102\r", {"NO DIALTONE", "BUSY", "CONNECT 2400"}},
      {"no answer once", [](SimWorld& w) { w.modem.noAnswerTries = 1; }, "ATDP18005550103\r",
       {"NO CARRIER", "CONNECT 2400"}},
      {"unknown number", [](SimWorld&) {}, "ATDT5551234\r", {"NO CARRIER", "NO CARRIER"}},
      {"one bureau busy", [](SimWorld& w) { w.bureau(Bureau::trw).busyTries = 1; },
       "ATDT18005550103\r", {"BUSY", "CONNECT 2400"}},
      {"X0 hides busy", [](SimWorld& w) { w.modem.busyTries = 1; },
       "ATX0DT18005550101\r", {"NO CARRIER", "CONNECT"}},
      {"speed of the modem", [](SimWorld& w) { w.modem.connectSpeed = 1200; },
       "ATDT18005550101\r", {"CONNECT 1200"}},
  };
  for (const Case& c : cases) {
    // One harness serves all tries of a row, since the fault counts run down from dial to dial. A
    // CONNECT has to be the last result of its row: once connected, the next dial would no longer
    // be a command.
    SimHarness h;
    c.setUp(h.world);
    openModem(h);
    command(h, "ATE0\r");
    for (const std::string& expected : c.results) {
      // 60 seconds outlasts the slowest result, the no-answer one at about 50.
      std::string got = command(h, c.dial, 60);
      EXPECT_EQ(got, "\r\n" + expected + "\r\n") << c.name;
      if (got.find("CONNECT") != std::string::npos) {
        EXPECT_EQ(h.modemState(), ModemState::connected) << c.name;
        EXPECT_EQ(h.serial.carrierLost(), 0) << c.name;
      } else {
        EXPECT_EQ(h.modemState(), ModemState::command) << c.name;
        // A modem that has not connected has no carrier, and that too reads as lost.
        EXPECT_EQ(h.serial.carrierLost(), 1) << c.name;
      }
    }
  }
}

TEST(SimModem, ResultsComeAfterTheirDelays) {
  struct Case {
    void (*setUp)(SimWorld&);
    double silentFor;  // nothing before this many seconds, the result within one more
  };
  const Case cases[] = {
      {[](SimWorld& w) { w.modem.noDialToneTries = 1; }, 1.9},
      {[](SimWorld& w) { w.modem.busyTries = 1; }, 3.9},
      {[](SimWorld&) {}, 5.9},
      {[](SimWorld& w) { w.modem.noAnswerTries = 1; }, 49.9},
  };
  for (const Case& c : cases) {
    SimHarness h;
    c.setUp(h.world);
    openModem(h);
    command(h, "ATE0\r");
    // Brackets the moment of the result. For a busy line nothing may come in the first 3.9 seconds
    // and something must within the next one, so by 4.9.
    EXPECT_EQ(command(h, "ATDT18005550101\r", c.silentFor), "");
    EXPECT_NE(command(h, "", 1.0), "");
  }
}

TEST(SimModem, AByteWhileDialingAbortsTheDial) {
  SimHarness h;
  openModem(h);
  command(h, "ATE0\r");
  // Two seconds is well short of the roughly six a connection takes, so the dial is still under
  // way.
  command(h, "ATDT18005550101\r", 2);
  EXPECT_EQ(h.modemState(), ModemState::dialing);
  // The bytes that break off the dial are used up by it: the answer is NO CARRIER alone, with no
  // OK for ATH0.
  EXPECT_EQ(command(h, "ATH0\r\n"), "\r\nNO CARRIER\r\n");
  EXPECT_EQ(h.modemState(), ModemState::command);
  EXPECT_EQ(command(h, "AT\r"), "\r\nOK\r\n");
}

TEST(SimModem, DtrDropHangsUpAndTheModemTakesCommandsAgain) {
  SimHarness h;
  openModem(h);
  command(h, "ATE0\r");
  ASSERT_EQ(command(h, "ATDT18005550101\r", 10), "\r\nCONNECT 2400\r\n");
  h.serial.setCarrierWatch(CarrierWatch::watched);
  h.serial.setDtr(false);
  h.run(0.1);
  h.serial.setDtr(true);
  EXPECT_EQ(h.modemState(), ModemState::command);
  EXPECT_EQ(h.serial.carrierLost(), 1);
  h.serial.closePort();
  h.serial.closePort();
  openModem(h);
  EXPECT_EQ(command(h, "AT\r"), "\r\nOK\r\n");
  ASSERT_EQ(h.dtrLowSpans().size(), 1u);
  // DTR is raised again after 0.1 seconds, which ends the low span; the clock moves in ticks, so
  // the length may be off by one.
  EXPECT_NEAR(h.dtrLowSpans()[0], 0.1, VirtualClock::tick);
}

TEST(SimModem, CarrierDropOnDemand) {
  struct Case {
    const char* name;
    void (*setUp)(BureauSetup&);
    bool byTest;
  };
  const Case cases[] = {
      {"after seconds", [](BureauSetup& b) { b.dropAfterSeconds = 3; }, false},
      {"by the test", [](BureauSetup&) {}, true},
  };
  for (const Case& c : cases) {
    SimHarness h;
    c.setUp(h.world.bureau(Bureau::equifax));
    openModem(h);
    command(h, "ATE0\r");
    // The connection comes about 6 seconds after dialling, so 7 seconds see it but not the drop 3
    // seconds later. The further 4 seconds reach to 11 and take in the drop at about 9.
    ASSERT_EQ(command(h, "ATDT18005550101\r", 7), "\r\nCONNECT 2400\r\n") << c.name;
    if (c.byTest) h.sim.dropCarrier(h.now());
    EXPECT_EQ(command(h, "", 4), "\r\nNO CARRIER\r\n") << c.name;
    EXPECT_EQ(h.serial.carrierLost(), 1) << c.name;
    EXPECT_EQ(h.modemState(), ModemState::command) << c.name;
  }
}

}  // namespace

}  // namespace burolink
