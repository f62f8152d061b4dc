#pragma once
// One bureau call on the test platform, in virtual time, and every text the
// progress line showed while it ran. The far end is either a script the test
// writes (the default) or the simulated modem on COM2 with the three bureaus.
//
//   BureauCallRig call;                     // scripted: ScriptedSerial
//   call.script(Bureau::trw, ReportType::standard);            // modem, sign-on, ready prompt, report
//   call.run(Bureau::trw, ReportType::standard);
//   EXPECT_GE(call.shownAt("GOT REPORT"), 0);
//   EXPECT_TRUE(call.portClosedEverywhere());
//
//   BureauCallRig sim(BureauLine::simulated);  // demo configuration, modem on COM2
//   sim.run(Bureau::equifax, ReportType::standard);
//   EXPECT_TRUE(sim.sim().log(Bureau::equifax).reportComplete);
//
// On the scripted line the configuration is the scripted one (every bureau
// with the code "CODE", the init string "ATX4" at 2400 bit/s, the numbers
// 5550101, 5550102 and 5550103, TRW's preamble "TCA1", host "HOST01" and UIC
// "123456789"); the applicant is always the sample one, and "Credit.rpt"
// takes the report.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Sim.h"
#include "bureau/ReportOutputs.h"
#include "config/ConfigRecord.h"
#include "inquiry/Bureau.h"
#include "inquiry/ReportType.h"
#include "customer/CustomerRecord.h"
#include "support/ProgressLine.h"
#include "support/ScriptedSerial.h"
#include "support/SimHarness.h"
#include "support/TestPlatform.h"

namespace burolink {

enum class BureauLine { scripted, simulated };

// The scripted configuration described above, on top of the defaults.
void fillScriptedConfig(ConfigRecord& config);

// The bureau's half of a scripted conversation; each part can be left out.
struct Conversation {
  bool firstPrompt = true;  // "PLEASE SIGN-ON", "Name:" or "GO-"
  bool uicPrompt = true;    // TRW only
  bool readyPrompt = true;  // "PROCEED", the form feed or "GO"
  bool report = true;       // "REPORT LINE" after the inquiry
  std::optional<std::string> reportEnd;  // what follows the report; the end marker unless set
};

std::string joined(const std::vector<std::string>& texts);  // "[a][b]"

class BureauCallRig {
 public:
  explicit BureauCallRig(BureauLine line = BureauLine::scripted);
  BureauCallRig(const BureauCallRig&) = delete;
  BureauCallRig& operator=(const BureauCallRig&) = delete;

  // Declared before the platforms, as the scripted one is built on it.
  ScriptedSerial serial;  // the scripted line; left unused on the simulated one

 private:
  std::unique_ptr<SimHarness> sim_;
  std::unique_ptr<TestPlatform> scripted_;

 public:
  TestPlatform& t;  // whichever of the two platforms runs the call
  ConfigRecord config{};
  CustomerRecord customer{};
  std::vector<ProgressStep> shown;  // at every wait and whenever the program touched the line
  // The progress line each time the port was closed: a hang-up closes it twice.
  std::vector<std::string> atClose;

  App& app() { return t.app; }
  SimHarness& sim();  // the simulated line only
  double now() const { return t.clock.totalElapsed(); }

  void run(Bureau bureau, ReportType reportType);

  // The script of the far end. The modem says OK to "ATZ" and "ATX4".
  void modemAnswers();
  // ... and connects on the bureau's number; the first prompt (none when
  // empty) comes 9.5 s after the dial command, Equifax's 10 s.
  void connect(Bureau bureau, const std::string& firstPrompt);
  // The whole conversation: connection, sign-on, ready prompt, report.
  void script(Bureau bureau, ReportType reportType, const Conversation& conversation = {});

  static std::string number(Bureau bureau);
  static std::string firstPrompt(Bureau bureau);
  static std::string reportEnd(Bureau bureau);  // the end marker
  std::string signOnLine(Bureau bureau, ReportType reportType) const;  // Equifax and Trans Union
  // The builder's text, and the inquiry as the call sends it (TRW: the whole line).
  std::string inquiryBody(Bureau bureau, ReportType reportType) const;
  std::string inquiry(Bureau bureau, ReportType reportType) const;

  // What the program did.
  std::string progressLine() const { return progressText(t.platform.screen); }
  double shownAt(const std::string& text, double from = 0) const {
    return burolink::shownAt(shown, text, from);
  }
  double connectedAt() const;  // when the carrier watch went on (scripted line)
  std::vector<std::string> shownAfterConnect() const;  // each once in a row
  int hangUps() const { return static_cast<int>(atClose.size()) / 2; }
  bool sent(const std::string& text) const { return serial.sent().find(text) != std::string::npos; }
  double firstSendContaining(const std::string& text) const;
  bool portClosedEverywhere() const {
    return !serial.isOpen() && serial.opens() == serial.closes();
  }

 private:
  void note(double time) { noteProgress(shown, t.platform.screen, time); }
};

}  // namespace burolink
