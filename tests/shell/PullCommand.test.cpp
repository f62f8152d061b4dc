// `burolink pull` makes the form's calls: for a table of applicants and each
// bureau, the bytes that cross the simulated line, the printout and the
// journal line are those of the same applicant typed into the form, the
// journal naming the face. Its words, its refusals and its exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config/ConfigView.h"
#include "config/ConfigFile.h"
#include "customer/ApplicantJson.h"
#include "journal/CallJournal.h"
#include "shell/PullCommand.h"
#include "shell/PullProgress.h"
#include "shell/ReportRequest.h"
#include "support/BureauCallRig.h"
#include "support/SimHarness.h"
#include "support/TypedApplicant.h"

namespace burolink {

namespace {

using std::string;

// One row of the comparison table. The same values are typed as keystrokes for the form and turned
// into JSON for pull, so both faces start from identical text.
struct Applicant {
  const char* name;
  ApplicantValues values;
};

// Tests pick rows by index, so new rows belong at the end: applicants[1] serves the number search,
// applicants[2] the tests that run pull with a short applicant. Each row needs "initials", because
// typedIntoTheForm dereferences what valueOf finds for it.
const std::vector<Applicant> applicants = {
    {"apostrophes and hyphens",
     {{"initials", "jd"}, {"firstName", "Mary-Ann"}, {"middleInitial", "B"},
      {"lastName", "O'Brien-Smith"}, {"ssn", "123-45-6789"}, {"birthDate", "07/04/62"}, {"sex", "F"},
      {"streetNumber", "12"}, {"streetName", "St. John's"}, {"streetType", "Rd"}, {"city", "Wilkes-Barre"},
      {"state", "PA"}, {"zipCode", "18701"}}},
    {"a spouse and a previous address",
     {{"initials", "ab"}, {"firstName", "JANE"}, {"lastName", "DOE"}, {"suffix", "SR"},
      {"ssn", "987654321"}, {"birthDate", "123150"}, {"spouseName", "RICHARD"},
      {"spouseMiddleInitial", "R"}, {"spouseSsn", "111-22-3333"}, {"streetNumber", "400"},
      {"streetName", "ELM"}, {"streetType", "AVE"}, {"apartment", "7C"}, {"city", "SPRINGFIELD"},
      {"state", "IL"}, {"zipCode", "62701"}, {"previousStreetNumber", "55"},
      {"previousStreetName", "OAK"}, {"previousStreetType", "AVE"}, {"previousApartment", "2"},
      {"previousCity", "OLDTOWN"}, {"previousState", "CA"}, {"previousZipCode", "99998"}}},
    {"missing fields", {{"initials", "jd"}, {"lastName", "SMITH"}, {"firstName", "JO"}}},
    {"a number of fewer than nine digits",
     {{"initials", "jd"}, {"lastName", "SHORT"}, {"firstName", "SAM"}, {"ssn", "12345"},
      {"birthDate", "0112"}, {"city", "ANYTOWN"}, {"state", "CA"}}},
};

struct BureauRow {
  Bureau bureau;
  int key;  // on the bureau box
  BureauChoice choice;
};

// The progress test takes bureauRows[0] and expects "CALLING EQUIFAX", so Equifax has to stay
// first.
const BureauRow bureauRows[] = {
    {Bureau::equifax, 1, BureauChoice::equifax},
    {Bureau::transUnion, 2, BureauChoice::transUnion},
    {Bureau::trw, 3, BureauChoice::trw},
};

ConfigRecord demoConfig() {
  ConfigRecord config{};
  setDefaultConfig(config);
  fillDemoConfig(config, 2);
  return config;
}

// Fails the test unless the first newline is also the last character. With "a\nb\n" the first
// newline is at 1 and the last character at 3, so a second call in the journal shows up here. The
// record comes back even after a failure, as EXPECT does not stop the test.
CallRecord onlyJournalLine(const string& journal) {
  CallRecord record;
  EXPECT_EQ(journal.find('\n'), journal.size() - 1) << "one line: " << journal;
  EXPECT_TRUE(parseJournalLine(journal.substr(0, journal.find('\n')), record)) << journal;
  return record;
}

CallRecord onlyJournalLine(SimHarness& h) { return onlyJournalLine(h.test.dir.read(journalFileName)); }

// What one face did with the call.
struct CallMade {
  string line;     // every byte sent on the line
  string printed;  // what reached the printer
  CallRecord journal;
  int status = -1;
  std::vector<string> lines;  // pull's standard error
};

// Makes the call through the screen. The keys are queued first, each behind the text it waits for,
// and requestReport then uses them up as the screens appear. `type` is the function key to press
// on the report box, and pulled() casts the same number to a ReportType.
CallMade typedIntoTheForm(const Applicant& a, const BureauRow& row, int type) {
  SimHarness h;
  h.world.modemOnPort = 2;
  ConfigRecord config = demoConfig();
  EXPECT_EQ(writeConfigFile(h.app(), config), 0);
  h.keys().whenScreenShows("Your Initials?").type(*valueOf(a.values, "initials")).enter();
  h.keys().whenScreenShows("Press F10 To Pull Report");
  typeIntoForm(h.keys(), a.values);
  h.keys().whenScreenShows("TYPE OF REPORT").fn(type);
  h.keys().whenScreenShows("BUREAU").fn(row.key);
  h.keys().whenScreenShows("   Address").escape();
  CustomerRecord customer{};
  try {
    requestReport(h.app(), customer);
  } catch (const VirtualTimeLimit&) {
    ADD_FAILURE() << a.name << ": the form's call got stuck\n" << h.test.dump();
  }
  EXPECT_TRUE(h.keys().empty()) << a.name;
  return {h.transcript(), h.test.printer.output, onlyJournalLine(h), 0, {}};
}

// Everything one pull needs, with the means to stop it. The order of the members matters: progress
// is built last, from the clock inside h, and calls back into lines and stopSignal. Its callbacks
// hold `this`, so a rig must stay where it was made and not be copied.
struct PullRig {
  SimHarness h;
  ConfigRecord config = demoConfig();
  std::vector<string> lines;
  int stopSignal = 0;
  // 3 is the number of dial tries, and the last callback is asked for a signal number, 0 meaning
  // carry on. A test can thus stop a call midway by setting stopSignal.
  PullProgress progress{h.test.clock, [this](const string& line) { lines.push_back(line); }, 3,
                        [this] { return stopSignal; }};
  PullRig() { h.world.modemOnPort = 2; }

  // Goes the whole way from JSON to status: reads the applicant, checks that the request would not
  // be refused, then makes the calls. Returns what pullReports returns, or -1 if virtual time ran
  // out, which fails a comparison with an expected status as well.
  int pull(const string& json, PullRequest request, const ReportSink& sink = {}) {
    CustomerRecord customer{};
    string problem;
    EXPECT_TRUE(readApplicant(json, customer, problem)) << problem;
    EXPECT_EQ(pullRefusal(viewOf(config), customer, request), "");
    try {
      return pullReports(callDevicesOf(h.app().io), h.app().calls, callOptionsOf(h.app().vars), progress, viewOf(config), customer,
                         request, sink);
    } catch (const VirtualTimeLimit&) {
      ADD_FAILURE() << "the pull got stuck";
    }
    return -1;
  }
};

// The pull counterpart of typedIntoTheForm, on a fresh simulated world so that neither call sees
// the other's journal, printer or line. The applicant comes from the JSON string passed to the
// rig.
CallMade pulled(const Applicant& a, const BureauRow& row, int type) {
  PullRig rig;
  PullRequest request;
  request.bureau = row.choice;
  request.reportType = static_cast<ReportType>(type);
  request.applicant = "-";
  CallMade made;
  made.status = rig.pull(applicantJson(a.values), request);
  made.line = rig.h.transcript();
  made.printed = rig.h.test.printer.output;
  made.journal = onlyJournalLine(rig.h);
  made.lines = rig.lines;
  return made;
}

}  // namespace

TEST(PullCommand, SendsTheFormsBytesPrintsTheFormsReportAndJournalsTheFormsLine) {
  for (const Applicant& a : applicants) {
    for (const BureauRow& row : bureauRows) {
      SCOPED_TRACE(string(a.name) + ", " + bureauName(row.bureau));
      CallMade form = typedIntoTheForm(a, row, 1);
      CallMade pull = pulled(a, row, 1);
      // Two calls that both sent nothing would compare equal, so the form's side must first be
      // shown to have sent something.
      ASSERT_FALSE(form.line.empty());
      EXPECT_EQ(pull.line, form.line) << "the bytes on the line";
      EXPECT_FALSE(form.printed.empty());
      EXPECT_EQ(pull.printed, form.printed) << "the printout";
      EXPECT_EQ(pull.status, 0);
      EXPECT_EQ(form.journal.face, "screen");
      EXPECT_EQ(pull.journal.face, "pull");
      EXPECT_EQ(pull.journal.result, form.journal.result);
      EXPECT_EQ(pull.journal.applicant, form.journal.applicant);
      EXPECT_EQ(pull.journal.initials, form.journal.initials);
      EXPECT_EQ(pull.journal.ssn, form.journal.ssn);
      EXPECT_EQ(pull.journal.bytes, form.journal.bytes);
      EXPECT_EQ(pull.journal.dialTries, form.journal.dialTries);
      EXPECT_EQ(pull.journal.kept, form.journal.kept);
      EXPECT_EQ(pull.journal.incomplete, form.journal.incomplete);
    }
  }
}

TEST(PullCommand, ASocialSecurityNumberSearchSendsTheFormsBytes) {
  // This row has a nine-digit number. pullRefusal turns down a number search without one, which
  // the rig would report as a failure.
  const Applicant& a = applicants[1];
  for (const BureauRow& row : bureauRows) {
    SCOPED_TRACE(bureauName(row.bureau));
    CallMade form = typedIntoTheForm(a, row, 4);
    CallMade pull = pulled(a, row, 4);
    EXPECT_EQ(pull.line, form.line);
    EXPECT_EQ(pull.status, 0);
  }
}

TEST(PullCommand, EveryProgressMessageIsALineWithItsTime) {
  CallMade pull = pulled(applicants[2], bureauRows[0], 1);
  // Matches a whole line: eight characters of time, a space, the message and a newline.
  // "CONNECTED" has 9 characters, so its line must be 9 + 9 + 1 = 19 long. The length is tested
  // first, which makes the fixed indexes after it valid. The digits of the time are not looked at,
  // only its colons.
  auto has = [&](const string& message) {
    for (const string& line : pull.lines) {
      // "10:00:03 Initializing Modem!\n"
      if (line.size() == 9 + message.size() + 1 && line.compare(9, message.size(), message) == 0 &&
          line[2] == ':' && line[5] == ':' && line[8] == ' ' && line.back() == '\n')
        return true;
    }
    return false;
  };
  for (const char* message : {"CALLING EQUIFAX", "Initializing Modem!", "Dialing, Try # 1", "CONNECTED",
                              "SIGNING ON", "GETTING REPORT", "GOT REPORT", "HANGING UP"}) {
    EXPECT_TRUE(has(message)) << message << " in\n" << ::testing::PrintToString(pull.lines);
  }
}

TEST(PullCommand, TheOutputTakesEachReportAsCapturedAndNothingIsPrinted) {
  PullRig rig;
  rig.h.world.bureau(Bureau::transUnion).report = "TRANS UNION LINE\r\n";
  rig.h.world.bureau(Bureau::trw).report = "TRW LINE\r\n";
  PullRequest request;
  request.bureau = BureauChoice::allListed;
  request.output = "out.txt";
  string output;
  std::vector<string> captured;
  int status = rig.pull(applicantJson(applicants[2].values), request, [&](const char* data, std::size_t length) {
    output.append(data, length);
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(rig.h.test.printer.output, " \b") << "the output implies the capture: the printer test alone";
  // Read after all the calls, so it should be the capture of the last one, and the output must end
  // with exactly those bytes. An empty file would match any ending, hence the ASSERT.
  string lastReport = rig.h.test.dir.read("Credit.rpt");
  ASSERT_FALSE(lastReport.empty());
  EXPECT_NE(output.find("TRANS UNION LINE"), string::npos);
  EXPECT_NE(output.find("TRW LINE"), string::npos);
  EXPECT_LT(output.find("TRANS UNION LINE"), output.find("TRW LINE")) << "in the order of the calls";
  EXPECT_EQ(output.substr(output.size() - lastReport.size()), lastReport) << "each report whole";
  string journal = rig.h.test.dir.read(journalFileName);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), '\n'), 3) << journal;
}

TEST(PullCommand, AnOutputThatFailsIsItsOwnStatus) {
  PullRig rig;
  PullRequest request;
  request.bureau = BureauChoice::equifax;
  request.output = "-";
  int status = rig.pull(applicantJson(applicants[2].values), request,
                        [](const char*, std::size_t) { return 28; });  // ENOSPC
  EXPECT_EQ(status, static_cast<int>(PullStatus::outputFailed));
}

TEST(PullCommand, EachWayACallEndsHasItsStatus) {
  struct Case {
    const char* name;
    // Runs on a finished rig, before the call, so it can override what the constructor set, such
    // as modemOnPort.
    std::function<void(PullRig&)> arrange;
    PullStatus status;
  };
  // A busyTries of 9 exceeds the rig's 3 dial tries, so no try gets through. Busy and unanswered
  // share one status.
  const Case cases[] = {
      {"busy on every try", [](PullRig& r) { r.h.world.bureau(Bureau::equifax).busyTries = 9; },
       PullStatus::busyOrNoAnswer},
      {"nobody answers", [](PullRig& r) { r.h.world.bureau(Bureau::equifax).answers = false; },
       PullStatus::busyOrNoAnswer},
      {"no modem on the port", [](PullRig& r) { r.h.world.modemOnPort = 3; }, PullStatus::modemOrPort},
      {"the bureau never prompts",
       [](PullRig& r) { r.h.world.bureau(Bureau::equifax).withholdStep = 1; },
       PullStatus::bureauRefusedOrTimedOut},
      {"the carrier goes mid-report",
       [](PullRig& r) {
         // The report has to be longer than 500 bytes, or the call would end before the carrier
         // goes.
         BureauSetup& equifax = r.h.world.bureau(Bureau::equifax);
         equifax.report = generatedReportLines(100);
         equifax.dropAfterBytes = 500;
       },
       PullStatus::carrierLost},
  };
  for (const Case& c : cases) {
    PullRig rig;
    c.arrange(rig);
    PullRequest request;
    request.bureau = BureauChoice::equifax;
    EXPECT_EQ(rig.pull(applicantJson(applicants[2].values), request), static_cast<int>(c.status))
        << c.name << "\n" << ::testing::PrintToString(rig.lines);
    EXPECT_FALSE(rig.h.test.dir.read(journalFileName).empty()) << c.name << ": journaled";
  }
}

// A pool whose lines stay held is busy too: after as many rounds as dial
// tries the call gives up, and says ALL LINES BUSY to its journal.
TEST(PullCommand, APoolThatStaysHeldIsBusyAfterItsTries) {
  BureauCallRig call;
  call.serial.makePool(2);
  for (int line = 1; line <= 2; ++line) call.serial.lineBusy(line, serialerror::portInUse);
  call.script(Bureau::equifax, ReportType::standard);
  std::vector<string> lines;
  PullProgress progress(call.t.clock, [&](const string& line) { lines.push_back(line); }, 2, [] { return 0; });
  PullRequest request;
  request.bureau = BureauChoice::equifax;
  EXPECT_EQ(pullReports(callDevicesOf(call.app().io), call.app().calls, callOptionsOf(call.app().vars), progress, viewOf(call.config),
                        call.customer, request, {}),
            static_cast<int>(PullStatus::busyOrNoAnswer))
      << ::testing::PrintToString(lines);
  CallRecord record = onlyJournalLine(call.t.dir.read(journalFileName));
  EXPECT_EQ(record.result, "ALL LINES BUSY");
  EXPECT_FALSE(call.sent("5550101")) << "nothing dialled";
  // Two tries over two lines make 4 failed opens; a count of 2 would mean that the second round
  // was not made.
  EXPECT_EQ(call.serial.count(SerialEvent::openFailed), 2 * 2) << "two rounds of two lines";
}

TEST(PullCommand, AStopEndsTheCallAsEscDoesAndNoFurtherCallIsMade) {
  PullRig rig;
  BureauSetup& equifax = rig.h.world.bureau(Bureau::equifax);
  equifax.report = generatedReportLines(200);
  // At 100 bytes a second the report takes long enough in virtual time for a tick to fall inside
  // it.
  equifax.bytesPerSecond = 100;
  // The stop is raised from inside the running call: each idle tick looks through the progress
  // lines and, once the report has begun, sets the signal that PullProgress reads through its
  // callback. The hook captures rig by reference, so it must not run after the rig is gone.
  rig.h.test.idle.onTick.push_back([&rig](double) {
    for (const string& line : rig.lines) {
      if (line.find("GETTING REPORT") != string::npos && rig.h.now() > 0) rig.stopSignal = 15;
    }
  });
  PullRequest request;
  request.bureau = BureauChoice::allListed;
  // The shell's convention for a process ended by a signal: 128 + 15 = 143 for SIGTERM.
  EXPECT_EQ(rig.pull(applicantJson(applicants[2].values), request), 128 + 15);
  CallRecord call = onlyJournalLine(rig.h);
  EXPECT_EQ(call.bureau, "Equifax");
  EXPECT_EQ(call.result, "USER ABORTED");
  EXPECT_TRUE(call.incomplete);
  EXPECT_EQ(call.face, "pull");
  EXPECT_FALSE(rig.h.log(Bureau::equifax).reportComplete);
  EXPECT_EQ(rig.h.log(Bureau::transUnion).inquiry, "") << "no call after the stop";
}

// The steps build on each other: the number set for the search stays in place, so the later
// refusal is about TRW's blank password and not the number.
TEST(PullCommand, RefusesARequestTheConfigurationOrApplicantCannotServe) {
  ConfigRecord config = demoConfig();
  CustomerRecord customer{};
  PullRequest request;
  request.reportType = ReportType::ssnSearch;
  EXPECT_NE(pullRefusal(viewOf(config), customer, request).find("9 digits"), string::npos);
  customer.ssn = 123456789;
  EXPECT_EQ(pullRefusal(viewOf(config), customer, request), "");
  std::memset(config.trw.password, ' ', sizeof config.trw.password);
  request.bureau = BureauChoice::trw;
  EXPECT_NE(pullRefusal(viewOf(config), customer, request).find("TRW"), string::npos);
  // With all bureaus asked for, one blank password is not enough for a refusal.
  request.bureau = BureauChoice::allListed;
  EXPECT_EQ(pullRefusal(viewOf(config), customer, request), "");
}

TEST(PullCommand, TakesItsWordsAndRefusesOthers) {
  PullRequest r;
  string error;
  // Covers both ways of giving a value, as the next word and after "=". "--file" takes no value,
  // so the "--output" after it must still be read as a word of its own. Zero is accepted as a
  // number of tries.
  ASSERT_TRUE(parsePullOptions({"--dir", "/tmp/x", "pull", "--bureau", "transunion", "--type=2",
                                "--applicant", "-", "--file", "--output", "out.txt", "--tries", "0"},
                               r, error))
      << error;
  EXPECT_EQ(r.directory, "/tmp/x");
  EXPECT_EQ(r.bureau, BureauChoice::transUnion);
  EXPECT_EQ(r.reportType, ReportType::extended);
  EXPECT_EQ(r.applicant, "-");
  EXPECT_TRUE(r.captureWord);
  EXPECT_EQ(r.output, "out.txt");
  EXPECT_EQ(r.dialTries, 0);
  // The folder option may stand before the command in either spelling and must not hide it. A
  // leading /FILE does.
  EXPECT_TRUE(isPullCommand({"--dir", "/tmp/x", "pull"}));
  EXPECT_TRUE(isPullCommand({"--dir=/tmp/x", "pull"}));
  EXPECT_FALSE(isPullCommand({"/FILE", "pull"}));
  EXPECT_FALSE(isPullCommand({"--journal"}));

  // Each row is wrong in a single way: an unknown bureau, a type out of range, each required
  // option left out in turn, an unknown word, and an option whose value is missing.
  const std::vector<std::vector<string>> wrong = {
      {"pull", "--bureau", "experian", "--type", "1", "--applicant", "a.json"},
      {"pull", "--bureau", "all", "--type", "5", "--applicant", "a.json"},
      {"pull", "--type", "1", "--applicant", "a.json"},
      {"pull", "--bureau", "all", "--applicant", "a.json"},
      {"pull", "--bureau", "all", "--type", "1"},
      {"pull", "--bureau", "all", "--type", "1", "--applicant", "a.json", "--fast"},
      {"pull", "--bureau", "all", "--type", "1", "--applicant"},
  };
  for (const auto& words : wrong) {
    EXPECT_FALSE(parsePullOptions(words, r, error)) << ::testing::PrintToString(words);
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace burolink
