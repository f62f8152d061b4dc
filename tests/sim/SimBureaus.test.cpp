// The three bureau services, each conversation driven by hand through the
// simulated serial driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BureauScript.h"
#include "support/SimHarness.h"

namespace burolink {

namespace {

// The control character that closes the Equifax and Trans Union lines and the TRW inquiry.
const std::string dc3 = "\x13";

std::string readAll(SimulatedSerial& serial) {
  std::string got;
  while (serial.dataWaiting()) got += static_cast<char>(serial.readChar());
  return got;
}

// Collects what arrives until the text is in, or the seconds run out.
std::string waitFor(SimHarness& h, const std::string& text, double seconds) {
  // Holds just what arrives during this call. The driver is emptied on every tick, so the result
  // may run on a little past the text.
  std::string got;
  double end = h.now() + seconds;
  while (got.find(text) == std::string::npos && h.now() < end) {
    h.run(VirtualClock::tick);
    got += readAll(h.serial);
  }
  return got;
}

// A failed ASSERT leaves this function but not the test that called it, so the test goes on
// without a connection.
void connect(SimHarness& h, const char* number) {
  ASSERT_EQ(h.serial.openPort(h.world.modemOnPort, standardLineFormat(2400)), 0);
  // With the echo off, later replies hold only what the modem and the service send.
  h.serial.sendText("ATE0\r\n");
  h.serial.sendText(std::string("ATDT") + number + "\r\n");
  ASSERT_NE(waitFor(h, "CONNECT 2400", 10).find("CONNECT 2400"), std::string::npos);
  h.serial.setCarrierWatch(CarrierWatch::watched);
}

// One step of a conversation; the next one is sent when the expected text has arrived.
struct Exchange {
  std::string send;    // what the program sends
  std::string expect;  // what must arrive next
};

struct Conversation {
  Bureau kind;
  const char* number;
  std::vector<Exchange> steps;
};

const std::string equifaxInquiry =
    "N-SAMPLE,JOHN,Q,JR,.C-123,MAIN,ST,ANYTOWN,CA,99999.I-S-123456789,B-012345." + dc3;
// One message in three parts: a name line, an address line and a suffix that begins with a comma.
// The CR LF inside does not end it; the DC3 does.
const std::string trwInquiryLine =
    "TCA1 JDS 907318KQW SAMPLE,JOHN Q JR 123456789;\r\nCA-123 MAIN ST/ANYTOWN CA 99999;\r\n,K-PH" +
    dc3;
const std::string transUnionInquiry =
    "I SAMPLE,JOHN,Q,JR,* 123,MAIN,ST,ANYTOWN,CA,99999,4B*5 123456789**" + dc3;

// The steps that lead each service to a full report, in the order equifax, trw, transUnion. Other
// tests pick a conversation by that index.
std::vector<Conversation> goodConversations() {
  return {
      {Bureau::equifax,
       simdefaults::equifaxNumber,
       {{"\r\n", "-ON"},
        {"482KM35-70,JD,DF." + dc3, "PROCEED"},
        {equifaxInquiry, "END OF REPORT"}}},
      {Bureau::trw,
       simdefaults::trwNumber,
       {{"\r\n", "Name:"}, {"HOST01\r\n", "UIC:"}, {"123456789\r\n", "\f"},
        {trwInquiryLine, "END -- "}}},
      {Bureau::transUnion,
       simdefaults::transUnionNumber,
       {{"\r\n", "GO-"}, {"S Q8047,612,T,H" + dc3, "GO"}, {transUnionInquiry, "\x07"}}},
  };
}

TEST(SimBureaus, EachServiceSignsOnAndSendsItsReport) {
  for (const Conversation& c : goodConversations()) {
    SimHarness h;
    connect(h, c.number);
    std::string last;
    for (const Exchange& step : c.steps) {
      h.serial.sendText(step.send);
      // Overwritten at each step, so after the loop it holds the answer to the inquiry, which is
      // the report.
      last = waitFor(h, step.expect, 40);
      ASSERT_NE(last.find(step.expect), std::string::npos)
          << bureauName(c.kind) << " after " << step.send;
    }
    h.run(2);  // the rest after the marker
    const BureauLog& log = h.log(c.kind);
    EXPECT_TRUE(log.signedOn) << bureauName(c.kind);
    EXPECT_TRUE(log.reportComplete) << bureauName(c.kind);
    EXPECT_EQ(log.refusals, 0) << bureauName(c.kind);
    EXPECT_EQ(log.calls, 1);
    // The sample report arrives whole, in front of its marker.
    std::string report = sampleReport(c.kind);
    EXPECT_NE(last.find(report + endMarker(c.kind)), std::string::npos) << bureauName(c.kind);
    // The report alone must not set this; it changes when the EOT, character 4, is sent below.
    EXPECT_FALSE(log.eotReceived);
    h.serial.sendText("\x04");
    h.run(1);
    EXPECT_TRUE(h.log(c.kind).eotReceived);
  }
}

TEST(SimBureaus, ServicesRecordWhatTheyWereSent) {
  SimHarness h;
  connect(h, simdefaults::trwNumber);
  // Kept in a variable because the loop runs over a part of it, which would be gone if the list
  // were a temporary.
  const std::vector<Conversation> conversations = goodConversations();
  for (const Exchange& step : conversations[1].steps) {
    h.serial.sendText(step.send);
    waitFor(h, step.expect, 20);
  }
  const BureauLog& log = h.log(Bureau::trw);
  // The last message is taken apart: S from JDS, the text after the final CR LF as the suffix, and
  // the two lines between as the inquiry, without the codes in front.
  EXPECT_EQ(log.reportLetters, "S");
  EXPECT_EQ(log.typeSuffix, ",K-PH");
  EXPECT_EQ(log.inquiry,
            "SAMPLE,JOHN Q JR 123456789;\r\nCA-123 MAIN ST/ANYTOWN CA 99999;\r\n");
  // Four steps leave three entries, as the opening CR LF is not recorded and the inquiry counts
  // once in spite of the line ends inside it.
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_EQ(log.lines[0], "HOST01");
  EXPECT_EQ(log.lines[1], "123456789");
}

TEST(SimBureaus, WrongSignOnIsRefusedWithoutAReport) {
  struct Case {
    const char* name;
    Bureau kind;
    const char* number;
    std::vector<Exchange> before;  // accepted steps
    std::string wrong;
    std::string refusal;
  };
  // Each wrong message is a near miss of the good one: 71 for 70, X for D, HOST02 for HOST01,
  // eight digits for nine, KQX for KQW and 613 for 612.
  const Case cases[] = {
      {"equifax code", Bureau::equifax, simdefaults::equifaxNumber, {{"\r\n", "-ON"}},
       "482KM35-71,JD,F." + dc3, "INVALID MEMBER NUMBER"},
      {"equifax letters", Bureau::equifax, simdefaults::equifaxNumber, {{"\r\n", "-ON"}},
       "482KM35-70,JD,XF." + dc3, "INVALID REPORT TYPE"},
      {"trw host", Bureau::trw, simdefaults::trwNumber, {{"\r\n", "Name:"}}, "HOST02\r\n",
       "INVALID HOST NAME"},
      {"trw uic", Bureau::trw, simdefaults::trwNumber,
       {{"\r\n", "Name:"}, {"HOST01\r\n", "UIC:"}}, "12345678\r\n", "INVALID UIC"},
      {"trw code", Bureau::trw, simdefaults::trwNumber,
       {{"\r\n", "Name:"}, {"HOST01\r\n", "UIC:"}, {"123456789\r\n", "\f"}},
       "TCA1 JDS 907318KQX SAMPLE,JOHN Q JR 123456789;\r\n" + dc3, "INVALID SUBSCRIBER CODE"},
      {"trans union code", Bureau::transUnion, simdefaults::transUnionNumber,
       {{"\r\n", "GO-"}}, "S Q8047,613,T,H" + dc3, "INVALID SUBSCRIBER CODE"},
  };
  for (const Case& c : cases) {
    SimHarness h;
    connect(h, c.number);
    for (const Exchange& step : c.before) {
      h.serial.sendText(step.send);
      ASSERT_NE(waitFor(h, step.expect, 20).find(step.expect), std::string::npos) << c.name;
    }
    h.serial.sendText(c.wrong);
    // The text is not expected, so this gathers the full 30 seconds and would also catch a report
    // sent after the refusal.
    std::string got = waitFor(h, "never", 30);
    EXPECT_NE(got.find(c.refusal), std::string::npos) << c.name << ": " << got;
    EXPECT_EQ(got.find(endMarker(c.kind)), std::string::npos) << c.name;
    EXPECT_EQ(h.log(c.kind).refusals, 1) << c.name;
    // Not one byte of the report may go out, marker or not.
    EXPECT_EQ(h.log(c.kind).reportBytesSent, 0) << c.name;
  }
}

TEST(SimBureaus, WithheldAnswersNeverCome) {
  for (int step = 1; step <= 3; ++step) {
    SimHarness h;
    // Steps count from 1, so 1 withholds the very first answer.
    h.world.bureau(Bureau::equifax).withholdStep = step;
    connect(h, simdefaults::equifaxNumber);
    const std::vector<Conversation> conversations = goodConversations();
    const std::vector<Exchange>& steps = conversations[0].steps;
    for (int i = 0; i < 3; ++i) {
      h.serial.sendText(steps[i].send);
      std::string got = waitFor(h, steps[i].expect, 40);
      // With step 2 the first answer comes, since 0 + 1 < 2, and the second does not, since 1 + 1
      // is not below 2. The loop then stops, as the conversation cannot go on.
      bool expected = i + 1 < step;
      EXPECT_EQ(got.find(steps[i].expect) != std::string::npos, expected) << step << " " << i;
      if (!expected) break;
    }
  }
}

TEST(SimBureaus, ReportFaultsAreWorkedIntoTheStream) {
  BureauSetup setup;
  setup.kind = Bureau::equifax;
  setup.report = "ABCDEF\r\n";
  setup.nulEvery = 3;
  setup.formFeedEvery = 4;
  setup.noCarrierTextAfter = 5;
  setup.noise = "~#";
  // Only report characters are counted, not the inserted ones: a NUL follows C and F, the third
  // and sixth, a form feed follows D and the LF, the fourth and eighth, and the carrier text
  // follows E, the fifth. The noise stands in front of everything.
  const char expected[] = "~#ABC\0D\fE\r\nNO CARRIER\r\nF\0\r\n\fEND OF REPORT\r\n";
  // The length is given because the text holds NULs; the 1 taken off is the literal's own closing
  // NUL.
  EXPECT_EQ(reportStream(setup), std::string(expected, sizeof expected - 1));
  setup.kind = Bureau::trw;
  setup.nulEvery = setup.formFeedEvery = 0;
  // The intervals are switched off by 0, this position by -1.
  setup.noCarrierTextAfter = -1;
  setup.noise.clear();
  setup.trailer = "X";
  EXPECT_EQ(reportStream(setup), "ABCDEF\r\nEND -- X");
}

TEST(SimBureaus, GeneratedReportsHaveTheirSizeAndNoMarkers) {
  // The sizes just below, at and above 80 test a report that ends near a line end.
  for (long bytes : {0L, 1L, 2L, 79L, 80L, 81L, 10000L, 123457L}) {
    std::string report = generatedReportBytes(bytes);
    EXPECT_EQ(static_cast<long>(report.size()), bytes);
  }
  std::string lines = generatedReportLines(300);
  EXPECT_EQ(lines.size(), 300u * 80u);
  // Offset 80 is the start of the second line, and the numbering starts at 1.
  EXPECT_EQ(lines.substr(80, 17), "LINE 0000002 ACCO");
  for (Bureau kind : {Bureau::equifax, Bureau::trw, Bureau::transUnion}) {
    for (const std::string& text : {lines, sampleReport(kind)}) {
      // A marker inside the text would look like the end of the report.
      EXPECT_EQ(text.find(endMarker(kind)), std::string::npos) << bureauName(kind);
      EXPECT_EQ(text.find("NO CARRIER"), std::string::npos);
      // The 5 is needed because the list begins with a NUL, at which a plain literal would end.
      // The others are bell, form feed, XON and XOFF.
      EXPECT_EQ(text.find_first_of(std::string("\0\x07\x0c\x11\x13", 5)), std::string::npos);
    }
  }
}

}  // namespace

}  // namespace burolink
