// A port set to a pool of lines: a call takes the first line that opens,
// past one another program has locked (55) or another client of the server
// holds (83); with every line held it says so and tries again every few
// seconds until one frees or ESC; a real fault is shown as on one line.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/ConfigView.h"
#include "journal/CallJournal.h"
#include "request/JournaledCall.h"
#include "support/BureauCallRig.h"

namespace burolink {

namespace {

using std::string;

struct PoolCase {
  const char* name;
  std::function<void(BureauCallRig&)> lines;  // how the lines are held
  const char* outcome;                        // shown once the call has ended its way
  string device;                              // in the journal
  std::vector<string> shown;                  // must appear, in this order
  bool dialled;
};

// ATZ on the line is answered by the server closing the connection.
void heldByAnotherClient(BureauCallRig& call, int line) {
  call.serial.expect("ATZ\r\n").onLine(line).always().vanish(serialerror::connectionClosed, 0.1);
}

TEST(LinePool, ACallTakesTheFirstFreeLineAndWaitsWhileAllAreHeld) {
  const PoolCase cases[] = {
      {"the first device locked by another program",
       [](BureauCallRig& c) { c.serial.lineBusy(1, serialerror::portInUse); },
       "GOT REPORT", "line2", {"LINE 1 OF 2", "LINE 2 OF 2", "Initializing Modem!", "GOT REPORT"}, true},
      {"the first port held by another client of the server",
       [](BureauCallRig& c) { heldByAnotherClient(c, 1); },
       "GOT REPORT", "line2", {"LINE 1 OF 2", "Initializing Modem!", "LINE 2 OF 2", "GOT REPORT"}, true},
      {"the first line free",
       [](BureauCallRig&) {},
       "GOT REPORT", "line1", {"LINE 1 OF 2", "GOT REPORT"}, true},
      {"every line held, then the second frees",
       [](BureauCallRig& c) {
         c.serial.lineBusy(1, serialerror::portInUse);
         c.serial.lineBusy(2, serialerror::portInUse, 14);
       },
       "GOT REPORT", "line2", {"LINE 2 OF 2", "ALL LINES BUSY", "LINE 1 OF 2", "LINE 2 OF 2", "GOT REPORT"}, true},
      {"every line held, then ESC",
       [](BureauCallRig& c) {
         heldByAnotherClient(c, 1);
         c.serial.lineBusy(2, serialerror::portInUse);
         c.t.keys.atTime(20).escape();
       },
       "USER ABORTED", "line1,line2", {"ALL LINES BUSY", "LINE 1 OF 2", "ALL LINES BUSY", "USER ABORTED"}, false},
      {"a fault on the first line is shown, the second never tried",
       [](BureauCallRig& c) {
         c.serial.lineBusy(1, serialerror::noSuchDevice);
         c.t.keys.whenScreenShows("ERROR # ").enter();
       },
       "ERROR! MODEM NOT RESPONDING ERROR #  53", "line1", {"LINE 1 OF 2"}, false},
  };
  for (const PoolCase& c : cases) {
    SCOPED_TRACE(c.name);
    BureauCallRig call;
    call.serial.makePool(2);
    c.lines(call);
    call.script(Bureau::equifax, ReportType::standard);
    {
      JournaledCall journal(call.t.call(), viewOf(call.config), call.customer, Bureau::equifax, ReportType::standard);
      call.run(Bureau::equifax, ReportType::standard);
      journal.close();
    }
    double at = 0;
    for (const string& text : c.shown) {
      double next = call.shownAt(text, at);
      EXPECT_GE(next, 0) << "no \"" << text << "\" after " << at << " s";
      if (next >= 0) at = next;
    }
    string journal = call.t.dir.read(journalFileName);
    EXPECT_NE(journal.find("\"device\":\"" + c.device + "\""), string::npos) << journal;
    EXPECT_NE(journal.find(c.outcome), string::npos) << journal;
    EXPECT_EQ(call.sent("5550101"), c.dialled);
    EXPECT_TRUE(call.portClosedEverywhere());
    if (c.device.find(',') == string::npos) {
      EXPECT_EQ(call.serial.chosenLine(), c.device.back() - '0');
    }
  }
}

// While every line is held the program sleeps between the rounds: a round
// every five seconds or so, each line opened once in it.
TEST(LinePool, AllLinesBusyRetriesEveryFewSecondsWithoutSpinning) {
  BureauCallRig call;
  call.serial.makePool(3);
  for (int line = 1; line <= 3; ++line) call.serial.lineBusy(line, serialerror::portInUse);
  call.t.keys.atTime(60).escape();
  call.script(Bureau::equifax, ReportType::standard);
  call.run(Bureau::equifax, ReportType::standard);
  int tries = call.serial.count(SerialEvent::openFailed);
  // Each round: three lines shown a second each, then five seconds busy.
  EXPECT_GE(tries, 3 * 6);
  EXPECT_LE(tries, 3 * 8);
  EXPECT_GE(call.shownAt("USER ABORTED", 59), 0);
}

}  // namespace

}  // namespace burolink
