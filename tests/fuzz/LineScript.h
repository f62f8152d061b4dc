#pragma once
// One bureau call against a far end that says what a script says, with the
// checks that must hold whatever it says: every wait ends within the sum of
// the call's time limits (the redial loop by an ESC once it has dialled
// often enough), the port is closed afterwards, and every byte kept from the
// capture is in "Credit.rpt" and on the printer, in order.
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/ConfigView.h"
#include "bureau/BureauCalls.h"
#include "bureau/ReportOutputs.h"
#include "inquiry/Bureau.h"
#include "inquiry/ReportType.h"
#include "config/ConfigFile.h"
#include "fuzz/FuzzLine.h"
#include "system/ShutdownHooks.h"
#include "system/TerminationRequest.h"
#include "fuzz/FuzzRig.h"
#include "inquiry/Inquiry.h"
#include "support/SampleApplicant.h"
#include "support/SimHarness.h"
#include "text/TextField.h"
#include "text/TextHelpers.h"

namespace burolink {

struct LineScript {
  Bureau bureau = Bureau::equifax;
  ReportType reportType = ReportType::standard;
  bool captureToFile = true;
  bool debugMode = false;
  bool postScript = false;
  int maxDials = 1;        // tries of the redial loop before the ESC that ends it
  double escapeAt = -1;    // another ESC at this virtual time, -1 none
  int openFailure = 0;
  int sendFailureAt = -1;
  long printerFailsAfter = -1;  // the printer fails once this many bytes went out, -1 never
  int printerFailure = 0;       // with this number
  double endAt = -1;            // a termination signal at this virtual time, -1 none
  std::vector<LinePiece> pieces;
};

// The keyboard of a call: an ESC when the redial loop has dialled enough, one
// at the script's time, and a key for each driver failure the program
// reports and waits to have acknowledged.
class LineKeyboard : public Keyboard {
 public:
  LineKeyboard(FuzzLine& line, VirtualClock& clock, const LineScript& script)
      : line_(line), clock_(clock), script_(script) {}
  std::function<void()> beforeKey;  // runs before each key is given

  bool readKey(Key& key) override {
    if (!keyWaiting()) return false;
    if (beforeKey) beforeKey();
    if (line_.dialing && line_.dialCommands > script_.maxDials) {
      line_.dialing = false;
      key = Key{27, 0};
    } else if (script_.escapeAt >= 0 && !escapeGiven_ && clock_.totalElapsed() >= script_.escapeAt) {
      escapeGiven_ = true;
      key = Key{27, 0};
    } else {
      ++acknowledged_;
      key = Key{13, 0};
    }
    return true;
  }
  bool keyWaiting() override {
    return (line_.dialing && line_.dialCommands > script_.maxDials) ||
           (script_.escapeAt >= 0 && !escapeGiven_ && clock_.totalElapsed() >= script_.escapeAt) ||
           acknowledged_ < line_.driverFailures;
  }

 private:
  FuzzLine& line_;
  VirtualClock& clock_;
  const LineScript& script_;
  bool escapeGiven_ = false;
  int acknowledged_ = 0;
};

// What the outputs must hold of the bytes read during the capture.
inline std::string keptOf(const std::string& window, bool dropBel) {
  std::string kept;
  for (char c : window) {
    if (c == 0 || c == '\f' || (dropBel && c == '\a')) continue;
    kept.push_back(c);
  }
  return kept;
}

struct LineOutcome {
  bool captured = false;     // the inquiry went out and a capture ran
  std::string window;        // the bytes read during the capture
  std::string file;          // "Credit.rpt" afterwards
  std::string printer;       // the printer's bytes
  std::string screen;        // the whole screen afterwards
  std::string sends;         // every line the program sent, one a line, for messages
  std::string progress;      // each text the progress line showed while the call waited
};

// Runs the call; the first broken property comes back as a text, else empty.
inline std::string runLineScript(const LineScript& s, LineOutcome* outcome = nullptr) {
  VirtualClock clock;
  TestTerminal terminal;
  TestIdle idle{clock};
  CapturingPrinter printer;
  TempDir dir;
  FuzzLine line(clock);
  LineKeyboard keyboard(line, clock, s);
  Platform platform{Screen{}, terminal, keyboard, clock, idle, line, printer, dir.path()};
  App app(platform);

  ConfigRecord config{};
  setDefaultConfig(config);
  fillDemoConfig(config, 2);
  config.postScriptPrinter = fileFlag(s.postScript);
  CustomerRecord customer = sampleApplicant();
  app.vars.captureToFile = s.captureToFile;
  app.vars.debugMode = s.debugMode;
  line.pieces = s.pieces;
  line.openFailure = s.openFailure;
  line.sendFailureAt = s.sendFailureAt;
  const BureauBlock& block =
      s.bureau == Bureau::equifax ? config.equifax : s.bureau == Bureau::transUnion ? config.transUnion : config.trw;
  line.initString = trimField(storedText(block.modemInitString)) + app.vars.crLf;

  // The sum of every limit on the way: start, modem answers, each try of the
  // dial loop, the sign-on waits, the capture, the pauses and the hang-up.
  double bound = 30 + 20 + (s.maxDials + 1) * 52.0 + 90 + 600 + 20;
  LineOutcome local;
  LineOutcome& out = outcome ? *outcome : local;
  std::string lastProgress;
  std::uint64_t lookedAt = ~std::uint64_t{0};
  auto noteProgress = [&] {
    // Most ticks change nothing on the screen: only a change is read.
    if (platform.screen.generation() == lookedAt) return;
    lookedAt = platform.screen.generation();
    std::string row = platform.screen.rowText(13);
    if (row == lastProgress) return;
    lastProgress = row;
    out.progress += trimField(row) + "\n";
  };
  idle.onTick.push_back([&](double) { noteProgress(); });
  keyboard.beforeKey = noteProgress;
  idle.limitSeconds = s.escapeAt >= 0 ? bound + s.escapeAt : bound;
  printer.failWritesAfter = s.printerFailsAfter;
  printer.writeFailure = s.printerFailure;
  // What the real idle wait does once a termination signal came: the line
  // hung up, the shutdown's work done, then the stack unwinds.
  bool ended = false;
  if (s.endAt >= 0) {
    idle.onTick.push_back([&](double) {
      if (ended || clock.totalElapsed() < s.endAt) return;
      ended = true;
      line.setDtr(false);
      shutdownhooks::runAll();
      line.closePort();
      throw TerminationRequest(SIGTERM);
    });
  }
  CallContext call = screenCallContext(app);
  try {
    if (s.bureau == Bureau::equifax) runEquifaxCall(call, viewOf(config), customer, s.reportType);
    if (s.bureau == Bureau::transUnion) runTransUnionCall(call, viewOf(config), customer, s.reportType);
    if (s.bureau == Bureau::trw) runTrwCall(call, viewOf(config), customer, s.reportType);
  } catch (const VirtualTimeLimit&) {
    return "the call went on past the sum of its time limits";
  } catch (const TerminationRequest&) {
    if (!ended) return "a termination nobody asked for";
  }
  if (line.isOpen()) return "the port stayed open after the call";

  // The capture ran from the inquiry to the next thing the program did to the line.
  std::string inquiry;
  if (s.bureau == Bureau::equifax)
    inquiry = s.reportType == ReportType::ssnSearch ? buildEquifaxSsnSearch(customer) : buildEquifaxInquiry(customer);
  if (s.bureau == Bureau::transUnion)
    inquiry = s.reportType == ReportType::ssnSearch ? buildTransUnionSsnSearch(customer)
                                        : buildTransUnionInquiry(customer);
  if (s.bureau == Bureau::trw)
    inquiry = s.reportType == ReportType::ssnSearch ? buildTrwSsnSearch(customer) : buildTrwInquiry(customer);
  int at = -1;
  for (std::size_t i = 0; i < line.sends.size(); ++i) {
    bool isInquiry = s.bureau == Bureau::trw ? line.sends[i].find(inquiry) != std::string::npos &&
                                         line.sends[i].rfind("TCA1 ", 0) == 0
                                   : !inquiry.empty() && line.sends[i] == inquiry;
    if (isInquiry) at = static_cast<int>(i);
  }
  out.file = dir.has(reportFileName) ? dir.read(reportFileName) : std::string();
  out.printer = printer.output;
  for (int r = 1; r <= Screen::rows; ++r) out.screen += platform.screen.rowText(r) + "\n";
  for (const std::string& sent : line.sends) out.sends += sent + "|\n";
  if (at < 0) return {};
  out.captured = true;
  std::size_t from = line.readAtSend[static_cast<std::size_t>(at)];
  std::size_t to = static_cast<std::size_t>(at) + 1 < line.readAtSend.size()
                       ? line.readAtSend[static_cast<std::size_t>(at) + 1]
                       : line.readBytes.size();
  out.window = line.readBytes.substr(from, to - from);

  bool fileRoute = s.debugMode || s.postScript || s.captureToFile;
  bool printerRoute = !s.postScript && !s.captureToFile;
  bool captureOnly = fileRoute && !s.debugMode && !s.postScript;
  std::string header = reportHeader(call.options);
  // With both routes, Trans Union and TRW put the header on paper only.
  bool fileHeader = s.bureau == Bureau::equifax || !printerRoute;
  if (fileRoute) {
    std::string expected = (fileHeader ? header : std::string()) + keptOf(out.window, s.bureau == Bureau::transUnion && captureOnly);
    if (out.file != expected) return "Credit.rpt does not hold every kept byte in order";
  }
  if (printerRoute) {
    std::string expected = header + keptOf(out.window, false);
    bool failed = s.printerFailsAfter >= 0 && out.printer.size() <= static_cast<std::size_t>(s.printerFailsAfter) &&
                  out.printer.size() < expected.size();
    if (failed) {
      // The printer gave up: it has the report's start, and "Credit.rpt"
      // takes the printer's part, all of it.
      if (expected.compare(0, out.printer.size(), out.printer) != 0)
        return "a failing printer got something other than the report's start";
      if (!fileRoute && out.file != expected && out.file != expected + "\f")
        return "Credit.rpt does not hold what the failing printer should have printed";
      return {};
    }
    // A report cut short says so in a last line on the paper.
    bool marked = false;
    for (const char* why : {"USER ABORTED", "LOST CARRIER", "TIMEOUT", "LINE OVERRUN", "PROGRAM ENDED"}) {
      marked = marked || out.printer == expected + "\r\n*** REPORT INCOMPLETE: " + why + " ***\r\n\f";
    }
    if (out.printer != expected && out.printer != expected + "\f" && !marked)
      return "the printer did not get every kept byte in order";
  }
  return {};
}

}  // namespace burolink
