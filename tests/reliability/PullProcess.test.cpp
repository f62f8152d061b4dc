// `burolink pull` as another program runs it: the real binary, no terminal,
// the applicant on standard input, burosim on a pseudo-terminal. A field too
// long is refused before anything is dialled; SIGTERM in the middle of the
// capture ends the call as ESC does, the journal line written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "Sim.h"
#include "journal/CallJournal.h"
#include "system/Files.h"
#include "print/ReportFiles.h"
#include "reliability/RealProgram.h"

namespace burolink {

namespace {

using namespace realprogram;
using std::string;

// The lower-case names, the apostrophe and the dashes in the number are deliberate input: the
// journal check further down expects "OSAMPLE, JOHN" from this "O'Sample" and "John".
const string applicant =
    R"({"initials": "jd", "firstName": "John", "lastName": "O'Sample", "ssn": "123-45-6789",)"
    R"( "birthDate": "01/23/45", "city": "Anytown", "state": "CA", "zipCode": "99999"})";

// The program started with the applicant on standard input and standard
// error in a file; no terminal anywhere.
class PullProcess {
 public:
  // The input file is written before the fork, so the child finds it whole. The parent returns at
  // once with the child's pid and does not wait for the program to start; the child never returns
  // from here, it either becomes the program or leaves by _exit.
  PullProcess(const TempDir& dir, const string& com2, const std::vector<string>& words,
              const string& input) {
    dir.write("applicant.json", input);
    pid_ = fork();
    if (pid_ != 0) return;
    int in = open(dir.file("applicant.json").c_str(), O_RDONLY);
    int err = open(dir.file("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int out = open(dir.file("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // _exit, not exit: the child holds a copy of the test's buffered output and exit handlers, and
    // must not run them a second time. 126 here and 127 after a failed execv reach waitForExit as
    // ordinary statuses, so a program that never started shows as a wrong status.
    if (in < 0 || err < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    setsid();  // no controlling terminal
    // Set after the fork, so the test's own environment stays as it was for the tests that follow.
    setenv("BUROLINK_COM1", "none", 1);
    setenv("BUROLINK_COM2", com2.c_str(), 1);
    setenv("BUROLINK_COM3", "none", 1);
    setenv("BUROLINK_COM4", "none", 1);
    setenv("BUROLINK_LPT1", dir.file("printer.txt").c_str(), 1);
    setenv("BUROLINK_ORGANISATION", organisation.c_str(), 1);
    std::vector<string> all = {BUROLINK_BINARY, "--dir", dir.path(), "pull"};
    all.insert(all.end(), words.begin(), words.end());
    std::vector<char*> argv;
    // argv points into the strings of `all`, so `all` must not be changed or go away between this
    // loop and execv.
    for (string& word : all) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(BUROLINK_BINARY, argv.data());
    _exit(127);
  }
  ~PullProcess() {
    // Only a child not yet reaped is killed: once waitForExit has collected it, its pid may belong
    // to another process. A failed fork leaves pid_ at -1, and kill(-1) would signal every process
    // the user may signal.
    if (pid_ > 0 && status_ == -2) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  int pid() const { return pid_; }
  // The exit status, -1 for a death by signal, -2 while it runs.
  int waitForExit(double seconds) {
    waitUntil(
        [&] {
          int raw = 0;
          // With WNOHANG waitpid gives 0 while the child runs, so the poll goes on; if the time
          // runs out, status_ is still -2.
          if (waitpid(pid_, &raw, WNOHANG) != pid_) return false;
          status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
          return true;
        },
        seconds);
    return status_;
  }

 private:
  int pid_ = -1;
  int status_ = -2;
};

class PullAgainstBurosim : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the tests start burosim without asking
    // again.
    if (!burosimBinary) GTEST_SKIP() << "burosim is not built";
  }
};

}  // namespace

TEST_F(PullAgainstBurosim, AReportGoesToStandardOutputAndTheStatusIsZero) {
  TempDir dir;
  writeDemoConfig(dir);
  string simError;
  auto sim = startBurosim({"--link", dir.file("modem"), "--quick"}, simError);
  ASSERT_TRUE(sim) << simError;
  // The applicant from a named pipe, as a shell's <(...) gives it.
  ASSERT_EQ(mkfifo(dir.file("applicant.fifo").c_str(), 0600), 0);
  // Standard input is empty here, so the applicant can only come through the pipe.
  PullProcess pull(dir, dir.file("modem"),
                   {"--bureau", "equifax", "--type", "1", "--applicant", dir.file("applicant.fifo"),
                    "--output", "-"},
                   "");
  {
    // Opening a FIFO to write blocks until a reader opens it, so the program must already be
    // started. The block closes the stream at its end, which gives the reader its end of file.
    std::ofstream fifo(dir.file("applicant.fifo"));
    fifo << applicant;
  }
  ASSERT_EQ(pull.waitForExit(120), 0) << dir.read("stderr.txt");
  string report = dir.read("stdout.txt");
  EXPECT_EQ(report, readWhole(dir.file("Credit.rpt")));
  EXPECT_EQ(report.compare(0, reportHeader().size(), reportHeader()), 0) << report;
  EXPECT_NE(report.find("END OF REPORT"), string::npos);
  string printed = readWhole(dir.file("printer.txt"));
  EXPECT_TRUE(printed.empty() || printed == " \b") << "nothing printed but the printer test: " << printed;
  string said = dir.read("stderr.txt");
  EXPECT_NE(said.find(" GOT REPORT\n"), string::npos) << said;
  CallRecord call;
  string journal = readWhole(dir.file(journalFileName));
  ASSERT_TRUE(parseJournalLine(journal.substr(0, journal.find('\n')), call)) << journal;
  EXPECT_EQ(call.result, "GOT REPORT");
  EXPECT_EQ(call.face, "pull");
  EXPECT_EQ(call.applicant, "OSAMPLE, JOHN");
}

TEST_F(PullAgainstBurosim, AFieldTooLongIsRefusedWithItsNameAndWidthAndNothingIsDialled) {
  TempDir dir;
  writeDemoConfig(dir);
  string simError;
  auto sim = startBurosim({"--link", dir.file("modem"), "--log", dir.file("sent.log"), "--quick"},
                          simError);
  ASSERT_TRUE(sim) << simError;
  // The last name has 20 letters, 5 more than the width of 15 the message must state.
  PullProcess pull(dir, dir.file("modem"), {"--bureau", "all", "--type", "1", "--applicant", "-"},
                   R"({"lastName": "ABCDEFGHIJKLMNOPQRST", "firstName": "JOHN"})");
  ASSERT_EQ(pull.waitForExit(30), 2) << dir.read("stderr.txt");
  string said = dir.read("stderr.txt");
  EXPECT_NE(said.find("lastName"), string::npos) << said;
  EXPECT_NE(said.find("15"), string::npos) << said;
  EXPECT_FALSE(dir.has(journalFileName)) << "no call was made";
  // Modem commands begin with AT, so this rules out a set-up command as well as a dial.
  EXPECT_EQ(readWhole(dir.file("sent.log")).find("AT"), string::npos) << "nothing reached the modem";
}

TEST_F(PullAgainstBurosim, SigtermMidCaptureHangsUpKeepsWhatCameAndJournalsTheCall) {
  TempDir dir;
  writeDemoConfig(dir);
  dir.write("report.txt", generatedReportLines(400));
  string simError;
  auto sim = startBurosim({"--link", dir.file("modem"), "--log", dir.file("sent.log"), "--quick",
                           "--pace", "300", "--report-file", dir.file("report.txt")},
                          simError);
  ASSERT_TRUE(sim) << simError;
  // With "all", further bureaus would follow Equifax, so the test can tell a signal that ends the
  // whole run from one that ends a single call.
  PullProcess pull(dir, dir.file("modem"),
                   {"--bureau", "all", "--type", "1", "--applicant", "-", "--file"}, applicant);
  // The capture must pass 600 bytes before the signal, because the checks below compare the first
  // 600 bytes of what was kept.
  ASSERT_TRUE(waitUntil([&] { return captureSoFar(pull.pid(), dir.path()).size() > 600; }, 90))
      << "the capture did not get going\n" << dir.read("stderr.txt");
  ASSERT_EQ(kill(pull.pid(), SIGTERM), 0);
  // 143 has to be the program's own exit status: waitForExit gives -1 if SIGTERM itself killed it.
  EXPECT_EQ(pull.waitForExit(30), 128 + SIGTERM) << dir.read("stderr.txt");

  string said = dir.read("stderr.txt");
  EXPECT_NE(said.find("GETTING REPORT"), string::npos) << said;
  EXPECT_NE(said.find("USER ABORTED"), string::npos) << "ended as ESC ends it\n" << said;
  EXPECT_NE(said.find("HANGING UP"), string::npos) << said;
  EXPECT_EQ(said.find("CALLING TRANS UNION"), string::npos) << "no call after the signal\n" << said;

  string journal = readWhole(dir.file(journalFileName));
  // This has to stop the test on failure: on an empty journal size() - 1 below would wrap around.
  ASSERT_EQ(std::count(journal.begin(), journal.end(), '\n'), 1) << journal;
  CallRecord call;
  ASSERT_TRUE(parseJournalLine(journal.substr(0, journal.size() - 1), call)) << journal;
  EXPECT_EQ(call.bureau, "Equifax");
  EXPECT_EQ(call.result, "USER ABORTED");
  EXPECT_TRUE(call.incomplete);
  EXPECT_EQ(call.face, "pull");
  EXPECT_EQ(call.kept, loginReportFileName(files::fileLogin()));
  // The 600 bytes seen include the header, which this count may leave out: a header of 80 bytes
  // would make the bound 520. The cast keeps the subtraction signed.
  EXPECT_GT(call.bytes, 600 - static_cast<long>(reportHeader().size()));

  string kept = readWhole(dir.file(call.kept));
  EXPECT_EQ(readWhole(dir.file("Credit.rpt")), kept) << "published as the folder's last report too";
  string whole = reportHeader() + crLf + generatedReportLines(400);
  EXPECT_EQ(kept.compare(0, 600, whole, 0, 600), 0) << "what came is kept, header first";
  // `whole` lacks the closing "END OF REPORT", so a capture that had taken in all 400 lines would
  // fail here.
  EXPECT_LT(kept.size(), whole.size());
  // The modem was hung up: it takes commands again.
  string answer = askModem(sim->device(), "AT\r", "OK", 10);
  EXPECT_NE(answer.find("OK"), string::npos) << ::testing::PrintToString(answer);
}

}  // namespace burolink
