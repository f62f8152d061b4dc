// Reports pulled end to end in the real program: real keys through tmux, the
// real termios driver on burosim's pseudo-terminal as COM2, the printer a file
// in the test's directory, and the demo configuration that scripts/demo.sh
// writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Sim.h"
#include "Version.h"
#include "config/ConfigFile.h"
#include "config/ConfigRecord.h"
#include "reliability/RealProgram.h"
#include "support/SimHarness.h"
#include "support/TestPlatform.h"
#include "support/Tmux.h"

namespace burolink {

namespace {

#ifdef BUROSIM_BINARY
constexpr const char* burosimBinary = BUROSIM_BINARY;
#else
constexpr const char* burosimBinary = nullptr;
#endif

const std::string demoScript = std::string(BUROLINK_SOURCE_DIR) + "/scripts/demo.sh";
const std::string dc3 = "\x13";
const std::string crLf = "\r\n";

// The office name as a user might set it; the header shows it upper case and trimmed.
constexpr const char* organisationSetting = "  Demo Loan Office ";

std::string reportHeader() {
  // 40 - 34 / 2 = 23 and 40 - 13 / 2 = 33.5, rounded to the even 34.
  return std::string(23, ' ') + "Credit Report For DEMO LOAN OFFICE" + crLf +
         std::string(34, ' ') + programAndVersion + crLf;
}

std::string directory(const std::string& file) { return file.substr(0, file.rfind('/')); }

// Runs the demo script's configuration writer; the bytes it wrote, or empty.
std::string demoConfigFromScript(const TempDir& dir) {
  std::string file = dir.file("demo.cfg");
  std::string command = "bash " + shellQuote(demoScript) + " --write-config " + shellQuote(file);
  int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
  return dir.read("demo.cfg");
}

int fileMode(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return -1;
  return static_cast<int>(info.st_mode & 07777);
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Polls the pane until one of the texts shows; the one found, or empty.
std::string waitForAny(TmuxSession& tmux, const std::vector<std::string>& texts, double seconds) {
  for (double waited = 0; waited < seconds; waited += 0.25) {
    std::string screen = tmux.capture();
    for (const std::string& text : texts) {
      if (screen.find(text) != std::string::npos) return text;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return "";
}

struct Applicant {
  bool withSpouse = true;
};

// The invented applicant JOHN Q SAMPLE JR, typed field by field with real keys.
void typeApplicant(TmuxSession& tmux, const Applicant& applicant) {
  auto field = [&tmux](const std::string& text) {
    tmux.sendText(text);
    tmux.sendKeys({"Tab"});
  };
  field("john");
  field("q");
  field("sample");
  field("jr");
  field("123456789");
  field("012345");
  field("m");
  field(applicant.withSpouse ? "mary" : "");
  field(applicant.withSpouse ? "k" : "");
  field(applicant.withSpouse ? "987654321" : "");
  field("123");
  field("main");
  field("st");
  field("4b");
  field("anytown");
  field("ca");
  field("99999");
  field("55");
  field("oak");
  field("ave");
  field("");
  field("oldtown");
  field("ca");
  field("99998");
}

struct Pull {
  std::string typeKey;              // "F1" ... "F4" in "TYPE OF REPORT"
  std::vector<std::string> calling;  // the "CALLING ..." titles expected, in order
};

class ReportTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!burosimBinary) GTEST_SKIP() << "burosim is not built; report terminal test skipped";
    if (!TmuxSession::available()) GTEST_SKIP() << TmuxSession::missingMessage();
    config = demoConfigFromScript(dir);
    ASSERT_EQ(config.size(), sizeof(ConfigRecord)) << "scripts/demo.sh --write-config failed";
    dir.write(configFileName, config);
  }

  TmuxOptions options(const std::string& modem, const std::string& printer) const {
    TmuxOptions o;
    o.directory = dir.path();
    o.env = {{"BUROLINK_COM1", "none"},        {"BUROLINK_COM2", modem},
             {"BUROLINK_COM3", "none"},        {"BUROLINK_COM4", "none"},
             {"BUROLINK_LPT1", printer},       {"BUROLINK_ORGANISATION", organisationSetting}};
    return o;
  }

  static std::vector<std::string> burosimArguments(const std::string& link, const std::string& log) {
    return {"--link", link, "--log", log, "--quick", "--pace", "4000"};
  }

  // From the main menu: A, initials, the applicant, F10, the report type, F10
  // for all listed; then every call in turn until the form is back.
  void pullFromAllBureaus(TmuxSession& tmux, const Applicant& applicant, const Pull& pull) {
    ASSERT_TRUE(tmux.waitFor("Main Menu", 15)) << tmux.capture();
    tmux.sendText("A");
    ASSERT_TRUE(tmux.waitFor("Your Initials?", 15)) << tmux.capture();
    tmux.sendText("jd");
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitFor("Personal Information", 15)) << tmux.capture();
    typeApplicant(tmux, applicant);
    ASSERT_TRUE(tmux.waitFor("OLDTOWN", 15)) << tmux.capture();
    tmux.sendKeys({"F10"});
    ASSERT_TRUE(tmux.waitFor("TYPE OF REPORT", 15)) << tmux.capture();
    tmux.sendKeys({pull.typeKey});
    ASSERT_TRUE(tmux.waitFor("F10 = ALL LISTED", 15)) << tmux.capture();
    tmux.sendKeys({"F10"});

    for (std::size_t i = 0; i < pull.calling.size(); ++i) {
      const std::string& title = pull.calling[i];
      ASSERT_TRUE(tmux.waitFor(title, 90)) << "waiting for " << title << "\n" << tmux.capture();
      // "GOT REPORT" stays up for two seconds; should the pane be read too
      // late, the next call's box (or the form) shows the call has ended.
      std::vector<std::string> ends = {"GOT REPORT"};
      if (i + 1 < pull.calling.size()) ends.push_back(pull.calling[i + 1]);
      std::string seen = waitForAny(tmux, ends, 180);
      ASSERT_FALSE(seen.empty()) << title << " did not end\n" << tmux.capture();
    }
    ASSERT_TRUE(tmux.waitForGone(pull.calling.back(), 60)) << tmux.capture();
    ASSERT_TRUE(tmux.waitFor("Press F10 To Pull Report", 15)) << tmux.capture();
    // The same applicant is shown again for the next report.
    EXPECT_NE(tmux.capture().find("SAMPLE"), std::string::npos) << tmux.capture();
  }

  void leaveTheProgram(TmuxSession& tmux) {
    EXPECT_EQ(realprogram::leaveByTheMainMenu(tmux), "");
    EXPECT_TRUE(terminalIsCooked(tmux.terminalSettings())) << tmux.terminalSettings();
  }

  TempDir dir;
  std::string config;
};

const std::vector<std::string> allThree = {"CALLING EQUIFAX", "CALLING TRANS UNION", "CALLING TRW"};

TEST(ReportTerminalConfig, DemoScriptWritesTheSetUpTheSimulatorAnswers) {
  TempDir dir;
  std::string written = demoConfigFromScript(dir);
  ASSERT_EQ(written.size(), sizeof(ConfigRecord));
  ConfigRecord expected;
  setDefaultConfig(expected);
  fillDemoConfig(expected, 2);
  std::string bytes(reinterpret_cast<const char*>(&expected), sizeof expected);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    ASSERT_EQ(static_cast<int>(static_cast<unsigned char>(written[i])),
              static_cast<int>(static_cast<unsigned char>(bytes[i])))
        << "first difference at byte " << i;
  }
  EXPECT_EQ(fileMode(dir.file("demo.cfg")), 0600) << "the file holds the sign-on codes";
}

TEST_F(ReportTerminal, AllThreeReportsStreamToThePrinterInTurn) {
  BurosimProcess sim;
  ASSERT_TRUE(sim.start(burosimBinary, burosimArguments(dir.file("modem"), dir.file("sent.log"))))
      << sim.error();
  {
    TmuxSession tmux;
    ASSERT_TRUE(tmux.start(shellQuote(BUROLINK_BINARY), options(dir.file("modem"), dir.file("printer.txt"))))
        << tmux.lastError();
    pullFromAllBureaus(tmux, Applicant{true}, Pull{"F1", allThree});
    leaveTheProgram(tmux);
  }
  int simStatus = sim.stop();
  EXPECT_EQ(simStatus, 0);

  // The printer: the check's blank and backspace, then header, report and a
  // closing form feed per bureau, in the order called. What the bureau sent
  // after its ready prompt and before the report (a line end) is report text.
  std::string printed = dir.read("printer.txt");
  std::string expected = std::string(" \b") +
                         reportHeader() + crLf + sampleReport(Bureau::equifax) + "END OF REPORT\f" +
                         reportHeader() + crLf + sampleReport(Bureau::transUnion) + "\x07\f" +
                         reportHeader() + sampleReport(Bureau::trw) + "END -- \f";
  EXPECT_EQ(count(printed, "Credit Report For DEMO LOAN OFFICE"), 3u) << printed;
  EXPECT_EQ(count(printed, "\f"), 3u) << "one closing form feed per report";
  EXPECT_EQ(printed, expected);
  EXPECT_FALSE(dir.has("Credit.rpt")) << "direct printing keeps no file";
  EXPECT_FALSE(dir.has("Credit.inf")) << "no debug mode, no inquiry file";

  // The lines that crossed the serial line, built from what was typed: a
  // joint inquiry, since a spouse was entered.
  std::string sent = dir.read("sent.log");
  const std::vector<std::string> lines = {
      "ATDT                     1-800-555-0101",
      "482KM35-70,JD,F." + dc3,
      "J-SAMPLE,JOHN,Q,JR,MARY.C-123,MAIN,ST,ANYTOWN,CA,99999.I-S-123456789,SSO-987654321,"
      "B-012345.F-55,OAK,AVE,OLDTOWN,CA,99998." + dc3,
      "S Q8047,612,T,H" + dc3,
      "A SAMPLE,JOHN,Q,JR,MARY* 123,MAIN,ST,ANYTOWN,CA,99999,4B*55,OAK,AVE,OLDTOWN,CA,99998,"
      "*5 123456789,987654321**" + dc3,
      "HOST01\r\n123456789\r\n",
      "TCA1 JDS 907318KQW SAMPLE,JOHN Q JR 123456789;\r\nMARY  987654321;\r\n"
      "CA-123 MAIN ST/ANYTOWN CA 99999;\r\nPA-55 OAK AVE/OLDTOWN CA 99998;\r\n,JOINT" + dc3,
  };
  std::size_t at = 0;
  for (const std::string& line : lines) {
    std::size_t found = sent.find(line, at);
    ASSERT_NE(found, std::string::npos) << "not sent (in this order): " << line << "\n" << sent;
    at = found + line.size();
  }
}

TEST_F(ReportTerminal, FileWordCapturesEachReportAndPrintsNothing) {
  BurosimProcess sim;
  ASSERT_TRUE(sim.start(burosimBinary, burosimArguments(dir.file("modem"), dir.file("sent.log"))))
      << sim.error();
  {
    TmuxSession tmux;
    ASSERT_TRUE(tmux.start(shellQuote(BUROLINK_BINARY) + " /FILE",
                           options(dir.file("modem"), dir.file("printer.txt"))))
        << tmux.lastError();
    pullFromAllBureaus(tmux, Applicant{false}, Pull{"F2", allThree});
    leaveTheProgram(tmux);
  }
  EXPECT_EQ(sim.stop(), 0);

  // Each call made "Credit.rpt" anew: it holds the last one, TRW's, with its
  // header and without a form feed.
  ASSERT_TRUE(dir.has("Credit.rpt"));
  EXPECT_EQ(dir.read("Credit.rpt"), reportHeader() + sampleReport(Bureau::trw) + "END -- ");
  EXPECT_EQ(fileMode(dir.file("Credit.rpt")), 0600) << "the report holds personal data";
  EXPECT_EQ(dir.read("printer.txt"), " \b") << "only the printer check reached the printer";

  // A single inquiry (no spouse) of the extended type: Equifax DF, TRW S with
  // ,K-PH, Trans Union its standard inquiry.
  std::string sent = dir.read("sent.log");
  const std::vector<std::string> lines = {
      "482KM35-70,JD,DF." + dc3,
      "N-SAMPLE,JOHN,Q,JR,.C-123,MAIN,ST,ANYTOWN,CA,99999.I-S-123456789,B-012345."
      "F-55,OAK,AVE,OLDTOWN,CA,99998." + dc3,
      "I SAMPLE,JOHN,Q,JR,* 123,MAIN,ST,ANYTOWN,CA,99999,4B*55,OAK,AVE,OLDTOWN,CA,99998,"
      "*5 123456789**" + dc3,
      "TCA1 JDS 907318KQW SAMPLE,JOHN Q JR 123456789;\r\nCA-123 MAIN ST/ANYTOWN CA 99999;\r\n"
      "PA-55 OAK AVE/OLDTOWN CA 99998;\r\n,K-PH" + dc3,
  };
  std::size_t at = 0;
  for (const std::string& line : lines) {
    std::size_t found = sent.find(line, at);
    ASSERT_NE(found, std::string::npos) << "not sent (in this order): " << line << "\n" << sent;
    at = found + line.size();
  }
  EXPECT_EQ(sent.find("SSO-"), std::string::npos) << "no spouse, no spouse number";
}

// The demonstration command itself: it starts burosim, runs the program on
// its device, and once the program has ended stops burosim and says where
// the output is.
TEST_F(ReportTerminal, DemoScriptPullsAReportAndStopsTheSimulator) {
  std::string demoDir = dir.file("demo");
  std::string command = "bash " + shellQuote(demoScript) + " --build-dir " +
                        shellQuote(directory(BUROLINK_BINARY)) + " --dir " + shellQuote(demoDir);
  if (directory(BUROLINK_BINARY) != directory(burosimBinary)) {
    GTEST_SKIP() << "burolink and burosim are built in different folders";
  }
  TmuxOptions o;
  o.directory = dir.path();
  // The script sets the ports itself; a stray setting here must not matter.
  o.env = {{"BUROLINK_COM1", "none"}, {"BUROLINK_COM2", "none"},
           {"BUROLINK_COM3", "none"}, {"BUROLINK_COM4", "none"},
           {"BUROLINK_ORGANISATION", organisationSetting}};
  TmuxSession tmux;
  ASSERT_TRUE(tmux.start(command, o)) << tmux.lastError();
  ASSERT_TRUE(tmux.waitFor("Main Menu", 30)) << tmux.capture();
  tmux.sendText("A");
  ASSERT_TRUE(tmux.waitFor("Your Initials?", 15)) << tmux.capture();
  tmux.sendText("jd");
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitFor("Personal Information", 15)) << tmux.capture();
  typeApplicant(tmux, Applicant{false});
  ASSERT_TRUE(tmux.waitFor("OLDTOWN", 15)) << tmux.capture();
  tmux.sendKeys({"F10"});
  ASSERT_TRUE(tmux.waitFor("TYPE OF REPORT", 15)) << tmux.capture();
  tmux.sendKeys({"F1"});
  ASSERT_TRUE(tmux.waitFor("F10 = ALL LISTED", 15)) << tmux.capture();
  tmux.sendKeys({"F1"});
  ASSERT_TRUE(tmux.waitFor("CALLING EQUIFAX", 60)) << tmux.capture();
  ASSERT_TRUE(tmux.waitForGone("CALLING EQUIFAX", 180)) << tmux.capture();
  ASSERT_TRUE(tmux.waitFor("Press F10 To Pull Report", 15)) << tmux.capture();
  tmux.sendKeys({"Escape"});
  ASSERT_TRUE(tmux.waitFor("Main Menu", 15)) << tmux.capture();
  tmux.sendText("X");
  ASSERT_TRUE(tmux.waitFor("Exit BUROLINK?", 15)) << tmux.capture();
  tmux.sendText("y");
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForExit(30)) << tmux.capture();
  EXPECT_EQ(tmux.exitStatus(), 0) << tmux.capture();

  std::string screen = tmux.capture();
  EXPECT_NE(screen.find("Its files are in " + demoDir), std::string::npos) << screen;
  EXPECT_NE(screen.find("printer.txt   the printout"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Credit.rpt    the last report"), std::string::npos)
      << "direct printing made no new Credit.rpt\n" << screen;
  std::string printed = dir.read("demo/printer.txt");
  EXPECT_EQ(printed, std::string(" \b") + reportHeader() + crLf +
                         sampleReport(Bureau::equifax) + "END OF REPORT\f");
  EXPECT_EQ(fileMode(demoDir + "/BUROLINK.cfg"), 0600);
  EXPECT_NE(dir.read("demo/burosim.log").find("482KM35-70,JD,F." + dc3),
            std::string::npos);
  // burosim removes its link when it is stopped.
  struct stat info {};
  EXPECT_NE(lstat((demoDir + "/modem").c_str(), &info), 0) << "burosim was left running";
}

}  // namespace

}  // namespace burolink
