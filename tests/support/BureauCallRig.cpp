/*
 * Runs one bureau call on a test platform and keeps what the progress line showed, with the
 * virtual time of each text. The constructor builds either the simulated modem or the scripted
 * line and binds t to that platform, so run works the same on both. On the scripted line, connect
 * and script turn the bureau's half of the talk into rules on serial and have to come before run.
 * Their triggers repeat the fixed texts of fillScriptedConfig and draw on customer, so the two
 * sides must change together.
 */
#include "support/BureauCallRig.h"

#include <stdexcept>

#include "bureau/BureauCalls.h"
#include "config/ConfigFile.h"
#include "config/ConfigView.h"
#include "inquiry/Inquiry.h"
#include "support/SampleApplicant.h"
#include "text/TextField.h"

namespace burolink {

void fillScriptedConfig(ConfigRecord& config) {
  setDefaultConfig(config);
  for (BureauBlock* block : {&config.equifax, &config.trw, &config.transUnion}) {
    assignText(block->password, "CODE");
    assignText(block->modemInitString, "ATX4");
    block->modemSpeed = 2400;
  }
  assignText(config.equifax.phoneNumber, "5550101");
  assignText(config.trw.phoneNumber, "5550103");
  assignText(config.transUnion.phoneNumber, "5550102");
  assignText(config.preamble, "TCA1");
  assignText(config.hostName, "HOST01");
  assignText(config.uicCode, "123456789");
}

std::string joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& text : texts) all += "[" + text + "]";
  return all;
}

// Members are set up in the order of their declaration: serial, the two platforms, then t, which
// binds to the one that exists. Declared ahead of the pointers, t would read them before they are
// set.
BureauCallRig::BureauCallRig(BureauLine line)
    : sim_(line == BureauLine::simulated ? std::make_unique<SimHarness>() : nullptr),
      scripted_(line == BureauLine::scripted ? std::make_unique<TestPlatform>(&serial) : nullptr),
      t(sim_ ? sim_->test : *scripted_) {
  customer = sampleApplicant();
  app().vars.captureToFile = true;
  t.idle.onTick.push_back([this](double time) { note(time); });
  if (sim_) {
    sim_->world.modemOnPort = 2;
    setDefaultConfig(config);
    fillDemoConfig(config, 2);
    // The close and event hooks below belong to the scripted line, so atClose stays empty here and
    // hangUps gives 0.
    return;
  }
  fillScriptedConfig(config);
  serial.useClock(t.clock);
  t.idle.limitSeconds = 1200;  // the longest capture limit is 600 s
  serial.onClosePort = [this] { atClose.push_back(progressLine()); };
  serial.onEvent = [this](const SerialEvent& e) { note(e.time); };
}

SimHarness& BureauCallRig::sim() {
  if (!sim_) throw std::logic_error("the rig is on the scripted line");
  return *sim_;
}

// As the screen makes a call, on the platform's context, with the
// configuration as it stands now.
void BureauCallRig::run(Bureau bureau, ReportType reportType) {
  CallContext& call = t.call();
  const ConfigView view = viewOf(config);
  if (bureau == Bureau::equifax) runEquifaxCall(call, view, customer, reportType);
  if (bureau == Bureau::trw) runTrwCall(call, view, customer, reportType);
  if (bureau == Bureau::transUnion) runTransUnionCall(call, view, customer, reportType);
}

void BureauCallRig::modemAnswers() {
  serial.expect("ATZ\r\n").reply("OK\r\n", 0.2);
  serial.expect("ATX4\r\n").always().reply("OK\r\n", 0.2);
}

void BureauCallRig::connect(Bureau bureau, const std::string& prompt) {
  modemAnswers();
  // The trigger is the bare number, so any dial prefix fits. The prompt below is added to this
  // same rule, the latest one, so no other rule may be started in between.
  serial.expect(number(bureau)).reply("CONNECT 2400\r\n", 3).carrier(true, 3);
  // Placed between two wake-ups whatever the rounding of their times.
  if (!prompt.empty()) serial.reply(prompt, bureau == Bureau::equifax ? 10.0 : 9.5);
}

void BureauCallRig::script(Bureau bureau, ReportType reportType, const Conversation& c) {
  connect(bureau, c.firstPrompt ? firstPrompt(bureau) : "");
  if (bureau == Bureau::trw) {
    if (c.uicPrompt) serial.expect("HOST01\r\n").reply("UIC:", 1);
    if (c.readyPrompt) serial.expect("123456789\r\n").reply("\r\n\f", 1);
  } else if (c.readyPrompt) {
    serial.expect(signOnLine(bureau, reportType))
        .reply(bureau == Bureau::equifax ? "PROCEED\r\n" : "GO\r\n", 1);
  }
  if (!c.report) return;
  // Every inquiry ends in DC3; TRW's sign-on has none, so DC3 alone is its
  // inquiry whatever the preamble and initials.
  std::string trigger = bureau == Bureau::trw ? "\x13" : inquiry(bureau, reportType);
  // For Equifax and Trans Union the trigger is built from customer as it is now; if the applicant
  // changes after this, the inquiry may no longer match and gets no reply.
  serial.expect(trigger).reply("REPORT LINE\r\n" + c.reportEnd.value_or(reportEnd(bureau)), 2);
}

std::string BureauCallRig::number(Bureau bureau) {
  return bureau == Bureau::equifax ? "5550101" : bureau == Bureau::trw ? "5550103" : "5550102";
}

std::string BureauCallRig::firstPrompt(Bureau bureau) {
  return bureau == Bureau::equifax ? "PLEASE SIGN-ON\r\n" : bureau == Bureau::trw ? "Name:" : "GO-\r\n";
}

std::string BureauCallRig::reportEnd(Bureau bureau) {
  return bureau == Bureau::equifax ? "END OF REPORT" : bureau == Bureau::trw ? "END -- " : "\x07";
}

std::string BureauCallRig::signOnLine(Bureau bureau, ReportType reportType) const {
  // An SSN search signs on like a standard report, with "F"; an extended one gives "CODE,JD,DF."
  // and DC3. Trans Union's line is the same for every type.
  std::string letters = reportType == ReportType::extended ? "DF" : reportType == ReportType::employment ? "EF" : "F";
  return bureau == Bureau::equifax ? "CODE,JD," + letters + ".\x13" : "S CODE,T,H\x13";
}

std::string BureauCallRig::inquiryBody(Bureau bureau, ReportType reportType) const {
  bool search = reportType == ReportType::ssnSearch;
  if (bureau == Bureau::equifax) {
    return search ? buildEquifaxSsnSearch(customer) : buildEquifaxInquiry(customer);
  }
  if (bureau == Bureau::transUnion) {
    return search ? buildTransUnionSsnSearch(customer) : buildTransUnionInquiry(customer);
  }
  return search ? buildTrwSsnSearch(customer) : buildTrwInquiry(customer);
}

std::string BureauCallRig::inquiry(Bureau bureau, ReportType reportType) const {
  if (bureau != Bureau::trw) return inquiryBody(bureau, reportType);
  // TRW carries the report type here: an employment report sends "TCA1 JDH CODE ", the body,
  // ",T-35" and DC3, while a standard one has "S" in place of "H" and no option.
  std::string options = reportType == ReportType::extended ? ",K-PH" : reportType == ReportType::employment ? ",T-35" : "";
  return std::string("TCA1 JD") + (reportType == ReportType::employment ? "H" : "S") + " CODE " +
         inquiryBody(bureau, reportType) + options + "\x13";
}

double BureauCallRig::connectedAt() const {
  const long watched = static_cast<long>(CarrierWatch::watched);
  for (const SerialEvent& e : serial.log) {
    if (e.kind == SerialEvent::watch && e.value == watched) return e.time;
  }
  // The watch never went on, or the line is the simulated one, where serial.log stays empty.
  // shownAfterConnect then lists texts from the very start.
  return -1;
}

std::vector<std::string> BureauCallRig::shownAfterConnect() const {
  std::vector<std::string> texts;
  for (const ProgressStep& step : shown) {
    // Blanks are left out only here, after noteProgress has compared neighbours, so a text that
    // vanished and came back is listed twice.
    if (step.time >= connectedAt() && !step.text.empty()) texts.push_back(step.text);
  }
  return texts;
}

double BureauCallRig::firstSendContaining(const std::string& text) const {
  for (const SerialEvent& e : serial.log) {
    // Looks inside one sendText at a time, so a text split over two sends is not found, though
    // sent() would find it.
    if (e.kind == SerialEvent::send && e.text.find(text) != std::string::npos) return e.time;
  }
  return -1;
}

}  // namespace burolink
