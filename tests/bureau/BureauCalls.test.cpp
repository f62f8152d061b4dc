// Whole bureau calls against the simulated modem and bureaus, in virtual time.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Version.h"
#include "bureau/ReportOutputs.h"
#include "config/ConfigFile.h"
#include "shell/ReportRequest.h"
#include "support/BureauCallRig.h"
#include "support/SampleApplicant.h"
#include "support/SimHarness.h"
#include "ui/Primitives.h"

namespace burolink {

namespace {

using std::string;

// Closes the sign-on and inquiry lines expected below. It has to stay above the strings built from
// it, because namespace-scope strings in one file are initialised in the order they are defined.
const string dc3 = "\x13";
// The parentheses and the backslash in the second line are deliberate: the PostScript route has to
// escape them, while the plain routes must pass them on unchanged.
const string reportBody = "SAMPLE REPORT LINE ONE\r\nLINE (TWO) \\ END\r\n";

// What the simulated services send after their ready prompt ends the line.
string afterPrompt(Bureau kind) { return kind == Bureau::trw ? "" : "\r\n"; }

// The heading expected at the top of the captured report; in these calls no name follows "For ".
// Keep the blanks exact, since the tests compare whole files and printer streams with it.
string header() {
  return string(31, ' ') + "Credit Report For \r\n" + string(34, ' ') + programAndVersion + "\r\n";
}

// The simulated modem and bureaus, each bureau sending the short report.
struct SimCall : BureauCallRig {
  // Every bureau starts with the same short report, so a test can build its expected output from
  // reportBody. A test that needs another report replaces it before the call.
  SimCall() : BureauCallRig(BureauLine::simulated) {
    for (Bureau kind : {Bureau::equifax, Bureau::transUnion, Bureau::trw}) {
      sim().world.bureau(kind).report = reportBody;
    }
  }
  void call(Bureau kind, ReportType type) { run(kind, type); }
  string file(const string& name) { return t.dir.read(name); }
  bool contains(const string& text) { return sim().transcript().find(text) != string::npos; }
};

// Makes the rig's members directly usable in a TEST_F body. A test that needs a second,
// independent call builds its own SimCall, since screen, files and transcript belong to one rig.
struct CallFixture : ::testing::Test, SimCall {};

// The field has a fixed width, so its size is passed instead of relying on a terminator. For a
// field of blanks only, find_last_not_of gives npos, which plus one wraps to 0 and yields an empty
// string.
string trimmedInit(const BureauBlock& block) {
  string init(block.modemInitString, sizeof block.modemInitString);
  return init.substr(0, init.find_last_not_of(' ') + 1);
}

// The number is padded to 25 columns after 21 blanks: a 10-character number gets 15 blanks, making
// a line of 52 characters with its line end. A number longer than 25 would wrap the unsigned
// subtraction and make the string constructor throw.
string dialLine(const char* number) {
  string stored(number);
  return "ATDT" + string(21, ' ') + stored + string(25 - stored.size(), ' ') + "\r\n";
}

struct SentCase {
  Bureau kind;
  ReportType type;
  string signOn;   // the sign-on line, or for TRW the whole inquiry line
  string inquiry;  // the inquiry sent after the ready prompt ("" for TRW)
  string gotMessage;
};

// One text serves three report types, because for Equifax the type shows only in the sign-on line:
// "F.", "DF." or "EF.".
const string equifaxInquiry =
    "N-SAMPLE,JOHN,Q,JR,.C-123,MAIN,ST,ANYTOWN,CA,99999.I-S-123456789,B-012345."
    "F-55,OAK,AVE,OLDTOWN,CA,99998." + dc3;
// Kept without the closing dc3, because the extended and employment requests put ",K-PH" or
// ",T-35" between this body and the dc3.
const string trwBody =
    "SAMPLE,JOHN Q JR 123456789;\r\nCA-123 MAIN ST/ANYTOWN CA 99999;\r\n"
    "PA-55 OAK AVE/OLDTOWN CA 99998;\r\n";
// Standard, extended and employment calls to Trans Union expect this same text, and their sign-on
// line is the same too; only the number search differs, with its TRCE line.
const string tuInquiry =
    "I SAMPLE,JOHN,Q,JR,* 123,MAIN,ST,ANYTOWN,CA,99999,4B*55,OAK,AVE,OLDTOWN,CA,99998,*"
    "5 123456789**" + dc3;

// Runs each bureau with each report type and checks the call from the modem set-up to the closed
// port: the lines sent, the bureau's own log, the captured file and the last progress message.
TEST_F(CallFixture, EachBureauAndReportTypeSendsItsLinesAndCapturesTheReport) {
  const SentCase cases[] = {
      {Bureau::equifax, ReportType::standard, "482KM35-70,JD,F." + dc3, equifaxInquiry, "GOT REPORT"},
      {Bureau::equifax, ReportType::extended, "482KM35-70,JD,DF." + dc3, equifaxInquiry, "GOT REPORT"},
      {Bureau::equifax, ReportType::employment, "482KM35-70,JD,EF." + dc3, equifaxInquiry, "GOT REPORT"},
      {Bureau::equifax, ReportType::ssnSearch, "482KM35-70,JD,F." + dc3, "DTEC-123-45-6789." + dc3, "GOT SS# SEARCH"},
      {Bureau::trw, ReportType::standard, "TCA1 JDS 907318KQW " + trwBody + dc3, "", "GOT REPORT"},
      {Bureau::trw, ReportType::extended, "TCA1 JDS 907318KQW " + trwBody + ",K-PH" + dc3, "", "GOT REPORT"},
      {Bureau::trw, ReportType::employment, "TCA1 JDH 907318KQW " + trwBody + ",T-35" + dc3, "", "GOT REPORT"},
      {Bureau::trw, ReportType::ssnSearch, "TCA1 JDS 907318KQW 9-123456789,L-SSN" + dc3, "", "GOT SS# SEARCH"},
      {Bureau::transUnion, ReportType::standard, "S Q8047,612,T,H" + dc3, tuInquiry, "GOT REPORT"},
      {Bureau::transUnion, ReportType::extended, "S Q8047,612,T,H" + dc3, tuInquiry, "GOT REPORT"},
      {Bureau::transUnion, ReportType::employment, "S Q8047,612,T,H" + dc3, tuInquiry, "GOT REPORT"},
      {Bureau::transUnion, ReportType::ssnSearch, "S Q8047,612,T,H" + dc3, "TRCE 123-45-6789" + dc3, "GOT REPORT"},
  };
  for (const SentCase& c : cases) {
    // A fresh rig for each row, so that the transcript, the bureau log and the report file hold
    // this call alone.
    SimCall f;
    f.call(c.kind, c.type);
    SCOPED_TRACE(string(bureauName(c.kind)) + " type " + std::to_string(static_cast<int>(c.type)));
    const BureauBlock& block = c.kind == Bureau::equifax      ? f.config.equifax
                               : c.kind == Bureau::transUnion ? f.config.transUnion
                                                                  : f.config.trw;
    string init = trimmedInit(block);
    // The initialisation string is expected twice: once after the reset and again when the dialing
    // starts. Only the beginning of what went out on port 2 is compared, so the sign-on that
    // follows does not matter here.
    string expected = "ATZ\r\n" + init + "\r\n" + init + "\r\n" +
                      dialLine(c.kind == Bureau::equifax      ? simdefaults::equifaxNumber
                               : c.kind == Bureau::transUnion ? simdefaults::transUnionNumber
                                                                  : simdefaults::trwNumber);
    EXPECT_EQ(f.sim().sentOn(2).substr(0, expected.size()), expected);
    EXPECT_TRUE(f.contains(c.signOn)) << f.sim().transcript();
    if (!c.inquiry.empty()) {
      EXPECT_TRUE(f.contains(c.inquiry)) << f.sim().transcript();
    }
    EXPECT_TRUE(f.sim().log(c.kind).reportComplete);
    // Only the TRW and Equifax calls end with EOT.
    EXPECT_EQ(f.sim().log(c.kind).eotReceived, c.kind != Bureau::transUnion);
    // Trans Union's end marker is left out of a plain capture file, while the other two bureaus'
    // markers stay in it. The debug and PostScript rows of the route test below do expect the
    // Trans Union marker.
    string marker = c.kind == Bureau::transUnion ? "" : endMarker(c.kind);
    EXPECT_EQ(f.file(reportFileName), header() + afterPrompt(c.kind) + reportBody + marker);
    EXPECT_EQ(f.sim().serial.openedPort(), 0) << "the port is closed at the end";
    EXPECT_NE(f.progressLine().find("HANGING UP"), string::npos);
  }
}

// The two overlapping searches fix the order: a line end, the host name, then the UIC line with
// nothing sent in between.
TEST_F(CallFixture, TrwSignOnAnswersNameAndUicPrompts) {
  call(Bureau::trw, ReportType::standard);
  EXPECT_TRUE(contains("\r\nHOST01\r\n")) << sim().transcript();
  EXPECT_TRUE(contains("HOST01\r\n123456789\r\n"));
}

// A code the bureau refuses: its refusal, not a bare time-out, is what the
// operator reads under "TIMEOUT" when the next prompt never comes.
TEST(BureauSignOn, ARefusedSignOnIsShownUnderTheTimeOut) {
  struct Case {
    Bureau kind;
    string refusal;
  };
  for (const Case& c : {Case{Bureau::equifax, "INVALID MEMBER NUMBER OR SECURITY CODE"},
                        Case{Bureau::transUnion, "INVALID SUBSCRIBER CODE"}}) {
    SimCall rig;
    // The bureau now expects a code the configuration does not hold, so it refuses the sign-on and
    // its next prompt never comes.
    rig.sim().world.bureau(c.kind).code = "NOT-THE-CODE";
    rig.call(c.kind, ReportType::standard);
    EXPECT_TRUE(rig.t.shows("HANGING UP")) << bureauName(c.kind);
    // Looks on the screen, not in the transcript: the refusal has to reach the operator, and still
    // be readable after the hang-up message has appeared.
    EXPECT_NE(rig.t.text(14, 11, progressWidth).find(c.refusal), string::npos)
        << bureauName(c.kind) << "\n" << rig.t.dump();
    EXPECT_FALSE(rig.sim().log(c.kind).reportComplete);
  }
}

// One setting of the three output switches and what must come out of it. The "-" is needed because
// an empty string would mean a file that exists but holds nothing.
struct RouteCase {
  const char* name;
  Bureau kind;
  bool captureToFile;
  bool debugMode;
  bool postScript;
  string file;     // expected Credit.rpt, "-" when it must not exist
  string printer;  // expected printer stream (PostScript jobs are checked apart)
};

// Checks which of the file and the printer get the report, and in what exact form. A printed plain
// report ends with a form feed that the file never gets. In the debug rows the Equifax file begins
// with the header, but the TRW and Trans Union files hold only the captured text, though their
// printouts do have the header.
TEST(BureauRoutes, ReportGoesWhereTheSwitchesSay) {
  const string eqf = "\r\n" + reportBody + "END OF REPORT";
  const string trw = reportBody + "END -- ";
  const string tu = "\r\n" + reportBody + "\x07";
  const RouteCase cases[] = {
      {"printer only", Bureau::equifax, false, false, false, "-", header() + eqf + "\f"},
      {"printer only", Bureau::trw, false, false, false, "-", header() + trw + "\f"},
      {"printer only", Bureau::transUnion, false, false, false, "-", header() + tu + "\f"},
      {"file", Bureau::equifax, true, false, false, header() + eqf, ""},
      {"file", Bureau::transUnion, true, false, false, header() + "\r\n" + reportBody, ""},
      {"debug and printer", Bureau::equifax, false, true, false, header() + eqf, header() + eqf + "\f"},
      {"debug and printer", Bureau::trw, false, true, false, trw, header() + trw + "\f"},
      {"debug and printer", Bureau::transUnion, false, true, false, tu, header() + tu + "\f"},
      {"postscript", Bureau::transUnion, true, false, true, header() + tu, "%!PS-Adobe-3.0"},
      {"postscript", Bureau::equifax, true, false, true, header() + eqf, "%!PS-Adobe-3.0"},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(string(c.name) + " " + bureauName(c.kind));
    SimCall f;
    f.app().vars.captureToFile = c.captureToFile;
    f.app().vars.debugMode = c.debugMode;
    f.config.postScriptPrinter = fileFlag(c.postScript);
    f.call(c.kind, ReportType::standard);
    if (c.file == "-") {
      EXPECT_FALSE(f.t.dir.has(reportFileName));
    } else {
      EXPECT_EQ(f.file(reportFileName), c.file);
    }
    if (c.postScript) {
      // rfind with position 0 tests only whether the output starts with the text, so the rest of
      // the PostScript prologue may change freely.
      EXPECT_EQ(f.t.printer.output.rfind(c.printer, 0), 0u);
      EXPECT_NE(f.t.printer.output.find("(LINE \\(TWO\\) \\\\ END) 24 "), string::npos);
    } else {
      EXPECT_EQ(f.t.printer.output, c.printer);
    }
  }
}

// The nine-character code 907318KQW becomes nine asterisks, so the masked line keeps its length.
// Equifax carries its code in the sign-on line and not in the inquiry, so its file equals the text
// sent.
TEST_F(CallFixture, DebugModeKeepsTheInquiryWithTheTrwCodeMasked) {
  app().vars.debugMode = true;
  call(Bureau::trw, ReportType::employment);
  EXPECT_EQ(file(inquiryFileName), "TCA1 JDH ********* " + trwBody + ",T-35" + dc3);
  SimCall e;
  e.app().vars.debugMode = true;
  e.call(Bureau::equifax, ReportType::standard);
  EXPECT_EQ(e.file(inquiryFileName), equifaxInquiry);
}

TEST_F(CallFixture, FormFeedsAndZeroBytesNeverReachTheOutputs) {
  // With capture off and debug on, the report goes to both the printer and the file, so one call
  // checks both outputs.
  app().vars.captureToFile = false;
  app().vars.debugMode = true;
  BureauSetup& eqf = sim().world.bureau(Bureau::equifax);
  eqf.formFeedEvery = 3;
  eqf.nulEvery = 4;
  call(Bureau::equifax, ReportType::standard);
  EXPECT_EQ(file(reportFileName), header() + "\r\n" + reportBody + "END OF REPORT");
  // The closing form feed is the program's own; those mixed into the bureau's text must be gone.
  EXPECT_EQ(t.printer.output, header() + "\r\n" + reportBody + "END OF REPORT\f");
}

TEST_F(CallFixture, EndMarkerWithoutItsBlankDoesNotEndTheTrwCapture) {
  // The TRW marker is "END -- " with a trailing blank. Here a line end follows the dashes instead,
  // so the capture must run on through the next line to the real marker.
  string body = "LINE\r\nEND --\r\nMORE AFTER IT\r\n";
  sim().world.bureau(Bureau::trw).report = body;
  call(Bureau::trw, ReportType::standard);
  EXPECT_EQ(file(reportFileName), header() + body + "END -- ");
}

TEST_F(CallFixture, LongReportEndsOnItsMarker) {
  // Long enough to show that nothing is dropped or reordered over a long capture, since the whole
  // file is compared.
  string body = generatedReportBytes(25000);
  sim().world.bureau(Bureau::equifax).report = body;
  call(Bureau::equifax, ReportType::standard);
  EXPECT_EQ(file(reportFileName), header() + "\r\n" + body + "END OF REPORT");
  EXPECT_NE(progressLine().find("HANGING UP"), string::npos);
}

TEST_F(CallFixture, EscapeDuringTheCaptureKeepsWhatArrived) {
  app().vars.captureToFile = false;
  BureauSetup& eqf = sim().world.bureau(Bureau::equifax);
  eqf.report = generatedReportLines(200);
  // At this slow rate the 200 lines are still arriving when the Escape is pressed, so the capture
  // is cut in the middle.
  eqf.bytesPerSecond = 100;
  t.keys.whenScreenShows("GETTING REPORT").escape();
  call(Bureau::equifax, ReportType::standard);
  EXPECT_FALSE(sim().log(Bureau::equifax).reportComplete);
  const string& printed = t.printer.output;
  EXPECT_EQ(printed.rfind(header(), 0), 0u);
  // No closing form feed of a whole report: the torn page says what it is.
  const string mark = "\r\n*** REPORT INCOMPLETE: USER ABORTED ***\r\n\f";
  // Guards the substr below: with a shorter printout the unsigned subtraction would wrap and
  // substr would throw instead of the test failing cleanly.
  ASSERT_GE(printed.size(), mark.size());
  EXPECT_EQ(printed.substr(printed.size() - mark.size()), mark);
  EXPECT_EQ(printed.find('\f'), printed.size() - 1);
  // A low DTR span shows that the line was really dropped, not merely reported as hung up.
  EXPECT_GT(sim().dtrLowSpans().size(), 0u);
  EXPECT_EQ(sim().serial.openedPort(), 0);
}

// The set-up is a plain function pointer, so the lambdas in the table must not capture anything.
struct EndCase {
  const char* name;
  Bureau kind;
  void (*setUp)(BureauSetup&);
  double atLeastSeconds;  // virtual time the call must have taken
  const char* reason;     // what the printout's last line gives
};

// Ends the capture by a dropped carrier, by the modem's text and by each bureau's time limit. In
// each case the printout must start with the header, close with the reason and a single form feed,
// and leave no printer job open.
TEST(BureauCaptureEnds, LostCarrierNoCarrierAndTimeOutsCloseTheOutputs) {
  const EndCase cases[] = {
      {"carrier drop", Bureau::equifax, [](BureauSetup& b) { b.dropAfterBytes = 10; }, 0,
       "LOST CARRIER"},
      {"NO CARRIER", Bureau::trw, [](BureauSetup& b) { b.noCarrierTextAfter = 10; }, 0,
       "LOST CARRIER"},
      {"360 s", Bureau::equifax, [](BureauSetup& b) { b.withholdStep = 3; }, 360, "TIMEOUT"},
      {"360 s", Bureau::trw, [](BureauSetup& b) { b.withholdStep = 4; }, 360, "TIMEOUT"},
      {"600 s", Bureau::transUnion, [](BureauSetup& b) { b.withholdStep = 3; }, 600, "TIMEOUT"},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(string(c.name) + " " + bureauName(c.kind));
    SimCall f;
    f.app().vars.captureToFile = false;
    c.setUp(f.sim().world.bureau(c.kind));
    f.call(c.kind, ReportType::standard);
    EXPECT_EQ(f.t.printer.output.find(endMarker(c.kind)), string::npos);
    EXPECT_EQ(f.t.printer.output.rfind(header(), 0), 0u);
    const string& printed = f.t.printer.output;
    const string mark = string("\r\n*** REPORT INCOMPLETE: ") + c.reason + " ***\r\n\f";
    ASSERT_GE(printed.size(), mark.size());
    EXPECT_EQ(printed.substr(printed.size() - mark.size()), mark);
    EXPECT_EQ(printed.find('\f'), printed.size() - 1);
    EXPECT_FALSE(f.t.printer.jobOpen());
    EXPECT_GE(f.now(), c.atLeastSeconds);
    // The upper bound tells the endings apart: a lost carrier must end the call within 60 virtual
    // seconds, so it cannot pass by waiting out the limit, and a 360-second case must finish
    // before 420.
    EXPECT_LT(f.now(), c.atLeastSeconds + 60);
    EXPECT_EQ(f.sim().serial.openedPort(), 0);
  }
}

// The code is cleared once through setConfigText and once with raw zero bytes. Either way the call
// must stop before the port is opened, so that not even a modem reset goes out.
TEST_F(CallFixture, BureauWithoutSignOnCodeIsNotCalled) {
  setConfigText(config.equifax.password, sizeof config.equifax.password, "");
  call(Bureau::equifax, ReportType::standard);
  std::memset(config.trw.password, 0, sizeof config.trw.password);
  call(Bureau::trw, ReportType::standard);
  EXPECT_EQ(sim().transcript(), "");
  EXPECT_EQ(sim().serial.openCount(2), 0);
}

TEST_F(CallFixture, PrinterFailingMidReportKeepsTheWholeReportInTheFile) {
  // With capture to file off, a report file can only come from the fallback for the failing
  // printer. It must start with the header, so what went to the printer before the failure is in
  // it too.
  app().vars.captureToFile = false;
  t.printer.failWritesAfter = 20;
  call(Bureau::equifax, ReportType::standard);
  EXPECT_EQ(file(reportFileName), header() + "\r\n" + reportBody + "END OF REPORT");
  EXPECT_TRUE(sim().log(Bureau::equifax).reportComplete);
}

// Drives the whole request through the keyboard: one applicant, the bureau box answered with F10,
// then the calls in turn. Equifax and Trans Union must both complete, while TRW, whose code is
// blank, is skipped without a call.
TEST(BureauDriver, AllListedBureausAreCalledInTurnForTheSameApplicant) {
  SimHarness h;
  h.world.modemOnPort = 2;
  ConfigRecord config{};
  setDefaultConfig(config);
  fillDemoConfig(config, 2);
  std::memset(config.trw.password, ' ', sizeof config.trw.password);
  // requestReport is given no configuration record, so the settings have to be in the file before
  // it starts.
  ASSERT_EQ(writeConfigFile(h.app(), config), 0);
  h.app().vars.captureByFileWord = true;  // as "/FILE" on the command line
  CustomerRecord customer = sampleApplicant();
  // Each key waits until its text is on the screen, so the order of these lines follows the order
  // of the dialogs.
  h.keys().whenScreenShows("Your Initials?").enter();
  h.keys().whenScreenShows("Press F10 To Pull Report").fn(10);
  h.keys().whenScreenShows("TYPE OF REPORT").fn(1);
  h.keys().whenScreenShows("BUREAU").fn(10);
  // The form's "Address" heading is hidden by the bureau box and the call
  // boxes until the form comes back after the last call.
  h.keys().whenScreenShows("   Address").escape();
  try {
    // A key whose text never appears leaves the program waiting until virtual time runs out;
    // catching that turns it into a failure showing the screen and the keys left.
    requestReport(h.app(), customer);
  } catch (const VirtualTimeLimit&) {
    FAIL() << "stuck with " << h.keys().remaining() << " keys left, equifax calls "
           << h.log(Bureau::equifax).calls << ", at:\n" << h.test.dump();
  }
  EXPECT_TRUE(h.log(Bureau::equifax).reportComplete);
  EXPECT_TRUE(h.log(Bureau::transUnion).reportComplete);
  EXPECT_EQ(h.log(Bureau::trw).calls, 0);
  // Both calls write the same file name, so the second report replaces the first instead of being
  // added to it.
  EXPECT_EQ(h.test.dir.read(reportFileName), header() + "\r\n" + sampleReport(Bureau::transUnion))
      << "the last report only";
  EXPECT_EQ(h.serial.openedPort(), 0);
}

}  // namespace

}  // namespace burolink
