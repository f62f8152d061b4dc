// Bureau calls against a far end that says exactly what a table says: the
// line fuzzer's checks on hand-written conversations, each a known way a
// line misbehaves, and the inputs the fuzzer once broke the program with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/LineScript.h"

namespace burolink {

namespace {

using std::string;

const string reportLines = "CREDIT REPORT LINE ONE\r\nLINE \0TWO\f\r\n\x1b[31mRED\a?\r\n";

// These take indexes 0 to 2 in every script built by callWith, so the far end's own pieces start
// at 3. The cases that change a piece by index or cut the list depend on this order.
std::vector<LinePiece> modemAnswers() {
  return {{1, 0.2, "OK\r\n"}, {2, 0.2, "OK\r\n"}, {4, 3, "CONNECT 2400\r\n"}};
}

LineScript callWith(Bureau bureau, ReportType reportType, std::vector<LinePiece> farEnd) {
  LineScript s;
  s.bureau = bureau;
  s.reportType = reportType;
  s.pieces = modemAnswers();
  for (LinePiece& p : farEnd) s.pieces.push_back(p);
  return s;
}

// The whole list is 0 to 2 for the modem, 3 "-ON", 4 "PROCEED", 5 the report and 6 the end marker.
// The marker is a piece of its own so that it can be dropped without touching the report.
LineScript equifax() {
  return callWith(Bureau::equifax, ReportType::standard, {{5, 0.5, "-ON"}, {7, 0.5, "PROCEED\r\n"},
                         {8, 2, string(reportLines.data(), reportLines.size())},
                         {8, 2, "END OF REPORT\r\n"}});
}

LineScript trw() {
  return callWith(Bureau::trw, ReportType::extended, {{5, 0.5, "Name:"}, {7, 0.5, "UIC:"}, {8, 0.5, "\f"},
                         {9, 2, string(reportLines.data(), reportLines.size())},
                         {9, 2, "END -- \r\n"}});
}

LineScript transUnion() {
  return callWith(Bureau::transUnion, ReportType::standard, {{5, 0.5, "GO-"}, {6, 0.5, "GO\r\n"},
                         {7, 2, string(reportLines.data(), reportLines.size())}, {7, 2, "\a"}});
}

struct Case {
  const char* name;
  LineScript script;
  bool captures;         // a capture ran
  string screenShows;    // a text the progress line must have shown
};

// GoogleTest finds this by argument type, so it has to stay in the same namespace as Case. Without
// it a failure would print the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LineFaults : public ::testing::TestWithParam<Case> {};

// runLineScript makes the general checks and returns an empty string when they all hold; the table
// adds whether a capture ran and, where a text is given, what the progress line showed.
TEST_P(LineFaults, EveryWaitEndsAndEveryKeptByteIsKept) {
  const Case& c = GetParam();
  LineOutcome outcome;
  EXPECT_EQ(runLineScript(c.script, &outcome), "") << outcome.screen;
  EXPECT_EQ(outcome.captured, c.captures) << outcome.screen << outcome.sends;
  if (!c.screenShows.empty()) {
    EXPECT_NE(outcome.progress.find(c.screenShows), string::npos) << outcome.progress;
  }
}

// Turns the chosen piece into a bare carrier drop: its timing stays, its bytes go, and everything
// after it is cut. For equifax() and 3, "-ON" is never sent and four pieces remain. The script is
// taken by value, so the caller's copy is not changed.
LineScript withCarrierDropAt(LineScript s, std::size_t piece) {
  s.pieces[piece].carrier = 0;
  s.pieces[piece].bytes.clear();
  s.pieces.resize(piece + 1);
  return s;
}

// Relies on the end marker being the last piece, which holds for all three bureau scripts above.
LineScript withTruncatedReport(LineScript s) {
  s.pieces.pop_back();  // the end marker never comes
  return s;
}

// Takes a plain function pointer, so only lambdas that capture nothing can be passed.
LineScript with(LineScript s, void (*change)(LineScript&)) {
  change(s);
  return s;
}

// SilentModem still gets the modem's answers, CONNECT included; it is the bureau behind it that
// says nothing. CarrierLostInTheReport drops the carrier on piece 5, the report itself, and then
// removes the marker. NoCarrierTextInTheReport puts the modem's words where the end marker was,
// and the call must end as a lost carrier without any change of the carrier signal in the script.
INSTANTIATE_TEST_SUITE_P(
    Conversations, LineFaults,
    ::testing::Values(
        Case{"EquifaxWhole", equifax(), true, "GOT REPORT"},
        Case{"TrwWhole", trw(), true, "GOT REPORT"},
        Case{"TransUnionWhole", transUnion(), true, "GOT REPORT"},
        Case{"EquifaxToPrinter", with(equifax(), [](LineScript& s) { s.captureToFile = false; }),
             true, "GOT REPORT"},
        Case{"TransUnionDebugAndPrinter",
             with(transUnion(), [](LineScript& s) { s.captureToFile = false; s.debugMode = true; }),
             true, "GOT REPORT"},
        Case{"TrwPostScript", with(trw(), [](LineScript& s) { s.postScript = true; }), true, ""},
        Case{"SilentModem", callWith(Bureau::equifax, ReportType::standard, {}), false, ""},
        Case{"NoConnectRedialsUntilEscape",
             with(callWith(Bureau::equifax, ReportType::standard, {}), [](LineScript& s) {
               // Keeps the two OK answers and removes CONNECT, so no dial is ever answered. With
               // three dials allowed, the progress line must get as far as announcing try 4.
               s.pieces.resize(2);
               s.maxDials = 3;
             }),
             false, "Dialing, Try # 4"},
        Case{"CarrierLostAtTheFirstPrompt", withCarrierDropAt(equifax(), 3), false, ""},
        Case{"CarrierLostInTheReport",
             with(equifax(), [](LineScript& s) { s.pieces[5].carrier = 0; s.pieces.pop_back(); }),
             true, "LOST CARRIER"},
        Case{"NoCarrierTextInTheReport",
             with(trw(), [](LineScript& s) { s.pieces.back().bytes = "NO CARRIER\r\n"; }), true,
             "LOST CARRIER"},
        Case{"ReportWithoutEndMarker", withTruncatedReport(transUnion()), true, "TIMEOUT"},
        Case{"EscapeDuringTheCapture",
             with(withTruncatedReport(equifax()), [](LineScript& s) { s.escapeAt = 60; }), true,
             "USER ABORTED"},
        Case{"PortInUse", with(equifax(), [](LineScript& s) { s.openFailure = serialerror::portInUse; }),
             false, "ERROR #  55"},
        Case{"SendFails", with(equifax(), [](LineScript& s) { s.sendFailureAt = 1; }), false,
             "ERROR #  24"}),
    [](const ::testing::TestParamInfo<Case>& param) { return string(param.param.name); });

// The carrier drops while the last line of the report waits in the receive
// ring: that line arrived before the drop and belongs in Credit.rpt.
TEST(LineFaultsKept, BytesWaitingWhenTheCarrierDropsAreKept) {
  LineScript s = withTruncatedReport(equifax());
  // Bytes and carrier drop share one piece, so the loss is already there while the line is still
  // unread. Ending the call on the signal before emptying the ring would lose it.
  s.pieces.push_back(LinePiece{8, 3, "LAST LINE BEFORE THE DROP\r\n", 0});
  LineOutcome outcome;
  EXPECT_EQ(runLineScript(s, &outcome), "");
  EXPECT_NE(outcome.progress.find("LOST CARRIER"), string::npos) << outcome.progress;
  // Checked together with "LOST CARRIER" above: the drop must be noticed and the line kept, and
  // neither alone is enough.
  EXPECT_NE(outcome.file.find("LAST LINE BEFORE THE DROP\r\n"), string::npos)
      << ::testing::PrintToString(outcome.file);
}

}  // namespace

}  // namespace burolink
