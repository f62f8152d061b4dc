/*
 * Runs findModem against a scripted serial line on a test clock and checks the port it returns,
 * the messages it shows and the seconds each step takes. Each case first scripts the modem's
 * answers, failures and key presses, then makes one blocking call, then reads the serial event log
 * and the recorded progress texts. A result of 0 covers both a search that found nothing and one
 * ended by ESC, so the cases tell them apart by the messages and the elapsed time.
 */
#include <gtest/gtest.h>

#include <string>

#include "modem/ModemLink.h"
#include "modem/ModemRig.h"

namespace burolink {

namespace {

using namespace std::string_literals;

// Takes the first successful open only. A refused open is logged under its own kind, openFailed,
// and so does not count here; -1 means the port was never opened.
double openTime(const ScriptedSerial& serial, int port) {
  for (const SerialEvent& e : serial.log) {
    if (e.kind == SerialEvent::open && e.port == port) return e.time;
  }
  return -1;
}

double closeTime(const ScriptedSerial& serial, int port) {
  for (const SerialEvent& e : serial.log) {
    if (e.kind == SerialEvent::close && e.port == port) return e.time;
  }
  return -1;
}

TEST(FindModem, ModemOnCom2OnlyIsFoundAfterCom1WasProbedForFourSeconds) {
  ModemRig rig;
  rig.serial.expect("at\r\n").onPort(2).always().reply("at\r\r\nOK\r\n", 0.2);
  EXPECT_EQ(findModem(rig.app()), 2);
  EXPECT_EQ(rig.serial.portsOpened(), (std::vector<int>{1, 2}));
  // Port 1 has no scripted answer, so it is held for the whole probe. The one-second wait comes
  // before the open and is not part of these 4 seconds.
  EXPECT_NEAR(closeTime(rig.serial, 1) - openTime(rig.serial, 1), 4.0, 0.6);
  // after the 1-second wait
  EXPECT_NEAR(openTime(rig.serial, 1) - rig.shownAt("CHECKING COM1 FOR MODEM"), 1.0, 0.1);
  EXPECT_EQ(rig.serial.sent(1), "at\r\n");
  // The first event in the log is the open of port 1, and the value of an open event is its speed.
  EXPECT_EQ(rig.serial.log.front().value, 1200);  // the probe speed
  EXPECT_EQ(describe(rig.serial.lastFormat()), "1200 7E1 XON/XOFF");
  EXPECT_EQ(rig.serial.lastFormat().irq, 0);  // the standard line, whatever the setting says
  EXPECT_NEAR(rig.shownAt("FOUND A MODEM ON COM2"), openTime(rig.serial, 2) + 0.2, 0.2);
  // The port stays open while the message is shown and is closed only at the end of those 5
  // seconds.
  EXPECT_NEAR(closeTime(rig.serial, 2) - rig.shownAt("FOUND A MODEM ON COM2"), 5.0, 0.2);
  EXPECT_TRUE(rig.portClosedEverywhere());
  EXPECT_FALSE(rig.t.shows("FINDING MODEM"));  // the desktop is drawn again
}

// A pool is searched as one port: past its held lines to one that can be
// asked; a port whose lines are all held shows no modem.
TEST(FindModem, APoolIsOnePortWhoseFirstFreeLineAnswersForIt) {
  ModemRig rig;
  rig.serial.makePool(2);
  rig.serial.lineBusy(1, serialerror::portInUse);
  rig.serial.expect("at\r\n").onPort(3).onLine(2).always().vanish(serialerror::connectionClosed, 0.1);
  rig.serial.expect("at\r\n").onPort(2).onLine(2).always().reply("at\r\r\nOK\r\n", 0.2);
  rig.t.keys.whenScreenShows("FOUND A MODEM ON COM2").type(" ");
  EXPECT_EQ(findModem(rig.app()), 2);
  EXPECT_EQ(rig.timesShown("CHECKING COM2 FOR MODEM"), 1);
  EXPECT_EQ(rig.serial.chosenLine(), 2);
  EXPECT_EQ(rig.serial.portsOpened(), (std::vector<int>{1, 2}));
  EXPECT_TRUE(rig.portClosedEverywhere());

  ModemRig held;
  held.serial.makePool(2);
  held.serial.lineBusy(1, serialerror::portInUse);
  held.serial.lineBusy(2, serialerror::portInUse);
  bool shownNoModem = false;
  // The message is gone by the time findModem returns, so it is looked for at each close, and one
  // sighting is enough.
  held.serial.onClosePort = [&] { shownNoModem = shownNoModem || held.t.shows("PORT 1 SHOWS NO MODEM"); };
  EXPECT_EQ(findModem(held.app()), 0);
  EXPECT_TRUE(shownNoModem);
  // Four ports with two held lines each give 4 x 2 = 8 refused opens; a higher number would mean
  // that a line was tried again.
  EXPECT_EQ(held.serial.count(SerialEvent::openFailed), 8) << "each line of each port once";
  EXPECT_GE(held.shownAt("NO MODEM FOUND (1-4)!"), 0);
}

TEST(FindModem, OnlyTheLettersOkCountAndZeroBytesAreLeftOut) {
  struct Case {
    std::string answer;
    int port;
  };
  // The s suffix keeps the zero bytes, where a plain literal would end at the first one. With the
  // zeros dropped, the second answer reads OK, while the space in "O K" is kept and parts the
  // letters.
  const Case cases[] = {
      {"at\r\r\nOK\r\n", 1},
      {"\0O\0\0K\0"s, 1},
      {"at\r\nO"s, 0},
      {"O K", 0},
      {"ok", 0},
      {"ERROR\r\n", 0},
  };
  for (const Case& c : cases) {
    ModemRig rig;
    rig.serial.expect("at\r\n").always().reply(c.answer, 0.3);
    EXPECT_EQ(findModem(rig.app()), c.port) << c.answer;
    EXPECT_TRUE(rig.portClosedEverywhere());
  }
}

TEST(FindModem, EscWhileProbingEndsTheSearchAtOnce) {
  struct Case {
    double escAt;
    int portsProbed;
  };
  // 1 s wait then 4 s probe per port; ESC in a wait stays in the buffer and
  // ends the probe that follows.
  for (Case c : {Case{0.5, 1}, Case{3.0, 1}, Case{10.5, 3}, Case{11.5, 3}}) {
    ModemRig rig;
    rig.t.keys.atTime(c.escAt).escape();
    EXPECT_EQ(findModem(rig.app()), 0) << c.escAt;
    // Each port takes 5 seconds, so port 3 has its wait from 10 to 11 and its probe after that.
    // ESC at 10.5 cuts the wait short, yet port 3 is still opened before the search ends, which is
    // why both late cases count three ports.
    EXPECT_EQ(static_cast<int>(rig.serial.portsOpened().size()), c.portsProbed) << c.escAt;
    EXPECT_NEAR(rig.now(), c.escAt, 0.2) << c.escAt;
    EXPECT_TRUE(rig.portClosedEverywhere());
    EXPECT_EQ(rig.shownAt("NO MODEM FOUND (1-4)!"), -1);
  }
}

TEST(FindModem, NoModemAnywhereTakesTwentySecondsThenSaysSoForFour) {
  ModemRig rig;
  EXPECT_EQ(findModem(rig.app()), 0);
  EXPECT_EQ(rig.serial.portsOpened(), (std::vector<int>{1, 2, 3, 4}));
  // Four ports at 1 second of waiting and 4 of probing make 4 x 5 = 20 seconds.
  EXPECT_NEAR(rig.shownAt("NO MODEM FOUND (1-4)!"), 20.0, 0.6);
  EXPECT_NEAR(rig.now() - rig.shownAt("NO MODEM FOUND (1-4)!"), 4.0, 0.2);
  for (int port = 1; port <= 4; ++port) {
    EXPECT_GE(rig.shownAt("CHECKING COM" + std::to_string(port) + " FOR MODEM"), 0) << port;
  }
  EXPECT_TRUE(rig.portClosedEverywhere());
}

TEST(FindModem, DriverFailureOnAPortIsShownAndTheSearchGoesOn) {
  enum How { atOpen, atSend, whileListening };
  struct Case {
    How how;
    int number;
  };
  for (Case c : {Case{atOpen, serialerror::noSuchDevice}, Case{atOpen, serialerror::portAbsent},
                 Case{atSend, serialerror::ioError}, Case{whileListening, serialerror::ioError}}) {
    ModemRig rig;
    if (c.how == atOpen) rig.serial.failOpen(1, c.number);
    if (c.how == atSend) rig.serial.failSend(1, c.number);
    if (c.how == whileListening) rig.serial.expect("at\r\n").onPort(1).vanish(c.number, 1);
    // Port 2 answers in each case, so a result of 2 proves that the failure on port 1 did not end
    // the search.
    rig.serial.expect("at\r\n").onPort(2).reply("OK\r\n", 0.1);
    std::string shownAtClose;
    int foregroundAtText = -1, backgroundAtText = -1, foregroundAfter = -1;
    // Only the first close is sampled, the one for port 1; the close of port 2 must not overwrite
    // it.
    rig.serial.onClosePort = [&] {
      if (!shownAtClose.empty()) return;
      // The whole row inside the frame: nothing of "CHECKING COM1" left.
      shownAtClose = rig.t.text(13, 11, 45);
      foregroundAtText = rig.t.foreground(13, 25);
      backgroundAtText = rig.t.background(13, 25);
      foregroundAfter = rig.t.screen().foreground();
    };
    EXPECT_EQ(findModem(rig.app()), 2) << c.how;
    // The row is 14 + 22 + 9 = 45 columns wide, so the text starts at column 11 + 14 = 25, where
    // the colours are sampled.
    EXPECT_EQ(shownAtClose, std::string(14, ' ') + "PORT 1 SHOWS NO MODEM " + std::string(9, ' ')) << c.how;
    EXPECT_EQ(foregroundAtText, 4);
    EXPECT_EQ(backgroundAtText, 7);
    // The current colour is back at 0 while the message still stands, so text drawn later does not
    // take on the message's colour.
    EXPECT_EQ(foregroundAfter, 0);
    EXPECT_TRUE(rig.portClosedEverywhere());
    if (c.how == whileListening) {
      // the failure ends the probe; the 4 seconds are not waited out
      EXPECT_NEAR(closeTime(rig.serial, 1) - openTime(rig.serial, 1), 1.0, 0.2);
    }
  }
}

}  // namespace

}  // namespace burolink
