/*
 * Checks initModem, which opens the configured port, sends the reset string, waits for OK, sends
 * the initialisation string and waits for OK again. Success leaves the port open for the dialing
 * that follows; timeout, ESC and driver failure each return false with the port closed. The cases
 * script a serial line and a test clock, run the call through runInit where the defaults will do,
 * and then compare the bytes sent, the screen and the elapsed time. Texts that vanish before the
 * call returns are read from the progress record or from a hook that runs when the port closes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/ConfigView.h"
#include "config/ConfigFile.h"
#include "config/ConfigRecord.h"
#include "modem/ModemLink.h"
#include "modem/ModemRig.h"
#include "support/ProgressLine.h"
#include "ui/Primitives.h"
#include "ui/ProgramState.h"

namespace burolink {

namespace {

using namespace std::string_literals;

// The reset string is a fixed-width field padded with blanks and has no terminator, hence the fill
// before the three bytes are copied. The tests expect "ATZ\r\n" on the line, so the padding must
// not be sent.
ConfigRecord modemOnCom2() {
  ConfigRecord config{};
  setDefaultConfig(config);
  config.comPort = 2;
  std::memset(config.modemResetString, ' ', sizeof config.modemResetString);
  std::memcpy(config.modemResetString, "ATZ", 3);
  return config;
}

// Keeps the string that was handed to initModem next to the result, so that a test can see whether
// the call changed it.
struct InitRun {
  bool result;
  std::string initString;
};

// The record is a local that the view is made from, so it has to outlive the call. Port 2 and 2400
// are fixed here; a test that needs another speed or interrupt line calls initModem itself.
InitRun runInit(ModemRig& rig, const std::string& initString = "AT X4") {
  ConfigRecord config = modemOnCom2();
  InitRun run{false, initString};
  run.result = initModem(rig.call(), viewOf(config), run.initString, 2400);
  return run;
}

TEST(InitModem, ResetThenInitialisationBothAnsweredLeavesThePortOpen) {
  ModemRig rig;
  rig.serial.expect("ATZ\r\n").reply("ATZ\r\r\nOK\r\n", 0.3);
  rig.serial.expect("AT X4\r\n").reply("AT X4\r\r\nOK\r\n", 0.2);
  InitRun run = runInit(rig);
  EXPECT_TRUE(run.result);
  EXPECT_EQ(run.initString, "AT X4");  // the caller's string is left as it was
  EXPECT_EQ(rig.serial.sent(), "ATZ\r\nAT X4\r\n");
  EXPECT_TRUE(rig.serial.isOpen());
  EXPECT_EQ(rig.serial.watchMode(), CarrierWatch::ignored);
  ASSERT_FALSE(rig.serial.log.empty());
  EXPECT_EQ(rig.serial.log.front().port, 2);
  EXPECT_EQ(rig.serial.log.front().value, 2400);
  EXPECT_EQ(rig.serial.count(SerialEvent::flush), 1);  // before the initialisation string
  EXPECT_TRUE(rig.t.shows("Initializing Modem!"));
}

TEST(InitModem, OpensWithTheProgramsLineFormatAndTheConfiguredInterruptLine) {
  ModemRig rig;
  ConfigRecord config = modemOnCom2();
  config.irq = 5;
  std::string initString = "AT X4";
  initModem(rig.call(), viewOf(config), initString, 1200);
  EXPECT_EQ(describe(rig.serial.lastFormat()), "1200 7E1 XON/XOFF");
  EXPECT_EQ(rig.serial.lastFormat().irq, 5);
  EXPECT_EQ(rig.serial.lastFormat().carrierWatch, CarrierWatch::ignored);
}

TEST(InitModem, OnlyPrintableBytesEnterTheAnswer) {
  struct Case {
    std::string answer;
    bool result;
  };
  // In "\0OK" the s suffix matters: without it the answer would be an empty string and the case
  // would test silence instead.
  const Case cases[] = {
      {"O\r\nK", true},   // control bytes are left out, so the letters meet
      {"O\x80K", true},   // so are bytes above 127
      {"\0OK"s, true},
      {"O\x7FK", false},    // 127 is kept
      {"ERROR\r\n", false},
  };
  for (const Case& c : cases) {
    ModemRig rig;
    // Both commands end in CR LF, so this one rule answers the reset and the initialisation string
    // alike. Success therefore needs the answer to pass twice.
    rig.serial.expect("\r\n").always().reply(c.answer, 0.2);
    EXPECT_EQ(runInit(rig).result, c.result) << c.answer;
  }
}

TEST(InitModem, SilenceOrErrorGivesUpAfterSixSeconds) {
  struct Case {
    std::string initAnswer;
    const char* what;
  };
  // Both cases get past the reset. The first has no rule for the initialisation string and so
  // meets silence; the second gets ERROR.
  for (Case c : {Case{"", "silent after the reset"}, Case{"ERROR\r\n", "ERROR to the init string"}}) {
    ModemRig rig;
    rig.serial.expect("ATZ\r\n").reply("OK\r\n", 0.2);
    if (!c.initAnswer.empty()) rig.serial.expect("AT X4\r\n").reply(c.initAnswer, 0.2);
    InitRun run = runInit(rig);
    EXPECT_FALSE(run.result) << c.what;
    std::vector<double> sends = rig.serial.sendTimes("AT X4\r\n");
    ASSERT_EQ(sends.size(), 1u) << c.what;
    double shown = rig.shownAt("TIMOUT! MODEM NOT RESPONDING");
    // The 6 seconds run from the sending of the string, and an ERROR answer does not shorten them.
    EXPECT_NEAR(shown - sends[0], 6.0, 0.6) << c.what;
    EXPECT_NEAR(rig.now() - shown, 3.0, 0.2) << c.what;
    EXPECT_TRUE(rig.portClosedEverywhere()) << c.what;
  }
  ModemRig silent;
  EXPECT_FALSE(runInit(silent).result);
  EXPECT_EQ(silent.serial.sent(), "ATZ\r\n");  // no initialisation without the reset's OK
  EXPECT_TRUE(silent.portClosedEverywhere());
}

TEST(InitModem, EscInEitherWaitGivesUpAtOnce) {
  // The reset is answered at 3 seconds, so ESC at 2 falls in the wait for the reset's OK and ESC
  // at 5 in the wait for the second one.
  for (double escAt : {2.0, 5.0}) {
    ModemRig rig;
    rig.serial.expect("ATZ\r\n").reply("OK\r\n", 3.0);
    rig.t.keys.atTime(escAt).escape();
    EXPECT_FALSE(runInit(rig).result) << escAt;
    EXPECT_NEAR(rig.now(), escAt, 0.2) << escAt;
    EXPECT_EQ(rig.shownAt("TIMOUT! MODEM NOT RESPONDING"), -1);
    EXPECT_TRUE(rig.portClosedEverywhere()) << escAt;
  }
}

TEST(InitModem, DebugModeEchoesEachPrintableByteWithABar) {
  struct Case {
    std::string resetAnswer;
    std::string echo;
  };
  // The echo runs on over both waits: the first OK answers the reset and the second the
  // initialisation string. CR and LF leave no bar, since only bytes that enter the answer are
  // echoed.
  for (Case c : {Case{"OK\r\n", "O|K|O|K|"}, Case{"ATZ\r\r\nOK\r\n", "A|T|Z|O|K|O|K|"}}) {
    ModemRig rig;
    rig.app().vars.debugMode = true;
    rig.serial.expect("ATZ\r\n").reply(c.resetAnswer, 0.2);
    rig.serial.expect("AT X4\r\n").reply("OK\r\n", 0.2);
    EXPECT_TRUE(runInit(rig).result);
    EXPECT_NE(rig.t.row(13).find("Initializing Modem!" + c.echo), std::string::npos)
        << rig.t.row(13);
  }
  ModemRig quiet;
  quiet.serial.expect("\r\n").always().reply("OK\r\n", 0.2);
  EXPECT_TRUE(runInit(quiet).result);
  // The window's own frame is drawn with byte B3, not with '|', so a bar found in this row could
  // only come from the echo.
  EXPECT_EQ(quiet.t.row(13).find('|'), std::string::npos);
}

TEST(InitModem, DriverFailureShowsItsNumberAndWaitsForAKey) {
  enum How { atOpen, atSend, whileWaiting };
  struct Case {
    How how;
    int number;
    std::string text;
  };
  const Case cases[] = {
      {atOpen, serialerror::portInUse, "ERROR! MODEM NOT RESPONDING ERROR #  55 "},
      {atOpen, serialerror::noSuchDevice, "ERROR! MODEM NOT RESPONDING ERROR #  53 "},
      {atSend, serialerror::ioError, "ERROR! MODEM NOT RESPONDING ERROR #  57 "},
      // unplugged after the reset's OK, while the initialisation string is answered
      {whileWaiting, serialerror::ioError, "ERROR! MODEM NOT RESPONDING ERROR #  57 "},
  };
  for (const Case& c : cases) {
    ModemRig rig;
    if (c.how == atOpen) rig.serial.failOpen(2, c.number);
    if (c.how == atSend) rig.serial.failSend(2, c.number);
    if (c.how == whileWaiting) {
      rig.serial.expect("ATZ\r\n").reply("OK\r\n", 0.2);
      // The line fails at 0.5 seconds, before the OK due at 1, so the call cannot succeed first.
      rig.serial.expect("AT X4\r\n").vanish(c.number, 0.5).reply("OK\r\n", 1);
    }
    // Each failure comes well before 7 seconds, so a call that ends at 7 was held by the wait for
    // this key and by no timeout.
    rig.t.keys.atTime(7).type("x");
    // Draws the progress window first, because the checks below look at its frame and at the ESC
    // hint that the failure must replace.
    showAbortBox(rig.app(), "CALLING EQUIFAX");
    EXPECT_FALSE(runInit(rig).result) << c.number;
    // Too long to start at column 25 inside the frame: it ends in its last
    // column instead, on a row cleared of "Initializing Modem!".
    const int at = 56 - static_cast<int>(c.text.size());
    // The messages are 40 characters long, so they start at 56 - 40 = 16 and end in column 55,
    // just inside the frame at 56. From column 25 they would have run on to column 64.
    EXPECT_EQ(rig.t.text(13, 10, 47), "\xB3" + std::string(at - 11, ' ') + c.text + "\xB3");
    EXPECT_EQ(rig.t.foreground(13, at), 4);
    EXPECT_EQ(rig.t.background(13, at), 7);
    EXPECT_EQ(rig.t.foreground(13, 11), 4) << "cleared in the message's colours";
    EXPECT_FALSE(rig.t.shows("Press ESC to Abort")) << "the box waits for any key";
    EXPECT_EQ(rig.t.text(16, 11, 45), std::string(10, ' ') + "Press Any Key To Continue" + std::string(10, ' '));
    EXPECT_NEAR(rig.now(), 7.0, 0.2) << "waits for the key";
    EXPECT_EQ(rig.shownAt("TIMOUT! MODEM NOT RESPONDING"), -1) << c.how;
    // The cursor position and colour 0 are what the failure path must leave behind for whatever is
    // drawn next.
    EXPECT_EQ(rig.t.screen().cursorRow(), 14);
    EXPECT_EQ(rig.t.screen().cursorColumn(), 1);
    EXPECT_EQ(rig.t.screen().foreground(), 0);
    EXPECT_TRUE(rig.portClosedEverywhere()) << c.number;
  }
}

// The driver's own words go under the progress window, in a box wide enough
// for a device path, while the message waits for its key.
TEST(InitModem, DriverFailureShowsTheDriversDetailUnderTheWindow) {
  const std::string detail = "COM2 = /dev/serial/by-id/usb-USRobotics_56K_Faxmodem-if00: in use by process 1234";
  ModemRig rig;
  rig.serial.failOpen(2, serialerror::portInUse);
  rig.serial.detail = detail;
  rig.t.keys.atTime(7).type("x");
  EXPECT_FALSE(runInit(rig).result);
  EXPECT_NEAR(rig.now(), 7.0, 0.2) << "waits for the key";
  // Over two rows, each centred, broken between words.
  const std::string first = "COM2 = /dev/serial/by-id/usb-USRobotics_56K_Faxmodem-if00: in use by";
  // The first row has 68 characters and starts at 41 - 69 / 2 = 7. Adding " process" would make
  // 76, more than the 74 columns inside the box, so the break comes before that word.
  EXPECT_EQ(rig.t.text(20, 41 - static_cast<int>(first.size() + 1) / 2, static_cast<int>(first.size())), first);
  EXPECT_EQ(rig.t.text(21, 35, 12), "process 1234");
  EXPECT_EQ(rig.t.text(19, 3, 1), "\xDA");
  EXPECT_EQ(rig.t.text(22, 3, 76), "\xC0" + std::string(74, '\xC4') + "\xD9");
  EXPECT_EQ(rig.t.foreground(20, 8), 0);
  EXPECT_EQ(rig.t.background(20, 8), 7);

  ModemRig plain;  // a driver with nothing to add draws no box
  plain.serial.failOpen(2, serialerror::portInUse);
  plain.t.keys.atTime(7).type("x");
  EXPECT_FALSE(runInit(plain).result);
  EXPECT_NE(plain.t.text(19, 3, 1), "\xDA");
}

// A modem that never answers says so; where the driver knows why (a server
// that took the connection, but whose modem is silent), the box says it.
TEST(InitModem, AModemThatNeverAnswersShowsWhatTheDriverKnows) {
  const std::string detail = "COM2 = tcp://modems.office.lan:4001: the server accepted the connection, but its "
                             "modem never answered";
  ModemRig rig;
  // Unlike detail, which goes with a failed operation, this text is for a line that opened and
  // then stayed silent.
  rig.serial.quietDetail = detail;
  std::string boxed;
  // The box is read at the first close, while it is still on the screen; later closes leave the
  // captured text alone.
  rig.serial.onClosePort = [&] {
    if (boxed.empty()) boxed = boxRowsText(rig.t.screen(), 20);
  };
  EXPECT_FALSE(runInit(rig).result);
  EXPECT_GE(rig.shownAt("TIMOUT! MODEM NOT RESPONDING"), 0);
  EXPECT_EQ(boxed, detail) << "told whole, over the rows it needs";
}

}  // namespace

}  // namespace burolink
