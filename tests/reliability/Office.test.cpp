// An office on one data folder: two real program processes, each on a
// burosim line of its own whose report differs from the other's, pull their
// reports at the same time. Every printout holds its own report alone; the
// folder's "Credit.rpt" is one of the two whole captures; each login's
// "Credit-LOGIN.rpt" and its reprint are its own. A folder that cannot take
// the report stops the call before the dial.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "journal/CallJournal.h"
#include "system/Files.h"
#include "print/ReportFiles.h"
#include "reliability/RealProgram.h"
#include "support/RunCommand.h"

namespace burolink {

namespace {

using namespace realprogram;
using std::string;

constexpr unsigned nobodyId = 65534;  // "nobody" and "nogroup", there on every Debian

bool canBecomeNobody() { return geteuid() == 0 && access("/usr/bin/setpriv", X_OK) == 0; }

// The command line that runs the program as "nobody" in the folder's group,
// with nobody's own home (none), not the test's.
string asNobody(const string& command) {
  return "/usr/bin/setpriv --reuid=" + std::to_string(nobodyId) + " --regid=" +
         std::to_string(nobodyId) + " --clear-groups -- /usr/bin/env -u XDG_CONFIG_HOME HOME=/nonexistent " +
         command;
}

// The build folder may lie where only its owner passes (a clone in a private
// temporary folder), so nobody runs a copy of the program in a folder of its
// own that everyone may enter; removed when the tests end.
class NobodysProgram {
 public:
  NobodysProgram() {
    char folder[] = "/tmp/burolink-nobody-XXXXXX";
    if (!mkdtemp(folder)) return;
    folder_ = folder;
    std::filesystem::path copy = folder_ / "burolink";
    std::error_code error;
    std::filesystem::copy_file(BUROLINK_BINARY, copy, error);
    if (error || chmod(folder, 0755) != 0 || chmod(copy.c_str(), 0755) != 0) return;
    path_ = copy.string();
  }
  ~NobodysProgram() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  const string& path() const { return path_; }

 private:
  std::filesystem::path folder_;
  string path_;
};

// The program's command word for the test's own login or for nobody.
string programFor(bool nobody) {
  static NobodysProgram copy;
  return shellQuote(nobody && !copy.path().empty() ? copy.path() : string(BUROLINK_BINARY));
}

string loginOf(bool nobody) {
  if (!nobody) return files::fileLogin();
  passwd* entry = getpwuid(nobodyId);
  return entry ? entry->pw_name : std::to_string(nobodyId);
}

enum class Route { postScript, direct, fileOnly };

struct OfficeCase {
  const char* name;
  Route route;
  bool twoLogins;  // the second operator is "nobody"
};

void PrintTo(const OfficeCase& c, std::ostream* os) { *os << c.name; }

// One operator: a line, a printer, a program.
struct Operator {
  string mark;  // in every line of this operator's report
  bool nobody = false;
  string whole;  // the capture a whole call of this operator leaves
  std::unique_ptr<BurosimProcess> sim;
  string printer;
  TmuxSession tmux;
};

// Thirty lines that say whose they are, so a page of the other's shows.
string markedReport(const string& mark) {
  string text;
  for (int i = 1; i <= 30; ++i) text += mark + " LINE " + std::to_string(i) + " OF THE REPORT" + crLf;
  return text;
}

bool holdsOnly(const string& printout, const Operator& own, const Operator& other) {
  return printout.find(own.mark + " LINE 30 ") != string::npos &&
         printout.find(other.mark) == string::npos;
}

mode_t modeOf(const string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class Office : public ::testing::TestWithParam<OfficeCase> {
 protected:
  void SetUp() override {
    if (!burosimBinary) GTEST_SKIP() << "burosim is not built";
    if (!TmuxSession::available()) GTEST_SKIP() << TmuxSession::missingMessage();
    if (GetParam().twoLogins && !canBecomeNobody()) {
      GTEST_SKIP() << "a second login needs root and setpriv, to run as nobody";
    }
  }

  // The office's folder: set-group-ID, the group "nogroup" so that the
  // second login shares it.
  void makeOfficeFolder() {
    Route route = GetParam().route;
    writeDemoConfig(dir, [route](ConfigRecord& c) {
      c.postScriptPrinter = fileFlag(route == Route::postScript);
    });
    if (geteuid() == 0) {
      ASSERT_EQ(chown(dir.path().c_str(), 0, nobodyId), 0);
      ASSERT_EQ(chown(dir.file(configFileName).c_str(), 0, nobodyId), 0);
    }
    ASSERT_EQ(chmod(dir.path().c_str(), 02770), 0);
    ASSERT_EQ(chmod(dir.file(configFileName).c_str(), 0660), 0);
  }

  void startOperator(Operator& op, const string& mark, bool nobody) {
    op.mark = mark;
    op.nobody = nobody;
    const string report = markedReport(mark);
    dir.write(mark + ".txt", report);
    op.whole = reportHeader() + crLf + report + "END OF REPORT";
    string simError;
    op.sim = startBurosim({"--link", dir.file(mark + ".modem"), "--quick", "--pace", "600",
                           "--report-file", dir.file(mark + ".txt")},
                          simError);
    ASSERT_TRUE(op.sim) << simError;
    if (nobody) {
      ASSERT_EQ(chown(op.sim->device().c_str(), nobodyId, nobodyId), 0);
    }
    op.printer = dir.file(mark + ".printer");
    string command = programFor(nobody);
    if (GetParam().route == Route::fileOnly) command += " /FILE";
    if (nobody) command = asNobody(command);
    ASSERT_TRUE(op.tmux.start(command, programOptions(dir, dir.file(mark + ".modem"), op.printer)))
        << op.tmux.lastError();
    string why = toTheBureauBox(op.tmux, mark);
    ASSERT_TRUE(why.empty()) << why;
  }

  TempDir dir;
  Operator a;
  Operator b;
};

TEST_P(Office, OverlappingCallsEachPrintKeepAndReprintTheirOwnReport) {
  const OfficeCase& c = GetParam();
  makeOfficeFolder();
  if (HasFatalFailure()) return;
  startOperator(a, "ALPHA", false);
  if (HasFatalFailure()) return;
  startOperator(b, "BRAVO", c.twoLogins);
  if (HasFatalFailure()) return;

  // Both dial at once; both reports then arrive at the same time.
  a.tmux.sendKeys({"F1"});
  b.tmux.sendKeys({"F1"});
  bool overlapped = waitUntil(
      [&] {
        return a.tmux.capture().find("GETTING REPORT") != string::npos &&
               b.tmux.capture().find("GETTING REPORT") != string::npos;
      },
      60);
  ASSERT_TRUE(overlapped) << "the two captures never ran together\n"
                          << a.tmux.capture() << "\n" << b.tmux.capture();
  for (Operator* op : {&a, &b}) {
    ASSERT_TRUE(op->tmux.waitForGone("CALLING EQUIFAX", 90)) << op->tmux.capture();
    string why = leaveFromTheForm(op->tmux);
    ASSERT_TRUE(why.empty()) << op->mark << ": " << why;
  }

  // Printouts: each operator's own, whole, after the printer check's bytes.
  const string check = " \b";
  for (auto [own, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
    string printout = readWhole(own->printer);
    ASSERT_EQ(printout.rfind(check, 0), 0u) << own->mark << ": the printer check came first";
    printout.erase(0, check.size());
    switch (c.route) {
      case Route::postScript:
        EXPECT_EQ(printout.rfind("%!PS-Adobe-3.0", 0), 0u) << own->mark;
        EXPECT_TRUE(holdsOnly(printout, *own, *other)) << own->mark << "\n" << printout;
        break;
      case Route::direct:
        EXPECT_EQ(printout, reportHeader() + crLf + markedReport(own->mark) + "END OF REPORT\f")
            << own->mark;
        break;
      case Route::fileOnly:
        EXPECT_EQ(printout, "") << own->mark << ": /FILE prints nothing";
        break;
    }
  }

  // The journal: two whole lines, each naming where its report stayed.
  std::vector<CallRecord> calls;
  string journal = readWhole(dir.file(journalFileName));
  for (std::size_t at = 0, end; (end = journal.find('\n', at)) != string::npos; at = end + 1) {
    CallRecord call;
    ASSERT_TRUE(parseJournalLine(journal.substr(at, end - at), call)) << journal;
    calls.push_back(call);
  }
  ASSERT_EQ(calls.size(), 2u) << journal;
  for (const CallRecord& call : calls) {
    EXPECT_EQ(call.result, "GOT REPORT") << journal;
    switch (c.route) {
      case Route::postScript: EXPECT_EQ(call.kept, postScriptKept); break;
      case Route::direct: EXPECT_EQ(call.kept, "printer"); break;
      case Route::fileOnly: EXPECT_EQ(call.kept, loginReportFileName(call.user)); break;
    }
  }

  if (c.route == Route::direct) {
    EXPECT_FALSE(dir.has(reportFileName)) << "direct printing keeps no file";
    return;
  }
  // The folder's last report is one whole capture, never a mix.
  string last = readWhole(dir.file(reportFileName));
  EXPECT_TRUE(last == a.whole || last == b.whole) << ::testing::PrintToString(last);
  EXPECT_EQ(modeOf(dir.file(reportFileName)), 0660u) << "the folder's group shares it";

  if (!c.twoLogins) {
    // One login's last report is the later of its two, whole.
    string kept = readWhole(dir.file(loginReportFileName(files::fileLogin())));
    EXPECT_TRUE(kept == a.whole || kept == b.whole) << ::testing::PrintToString(kept);
    return;
  }
  // Each login's last report, and its reprint: its own.
  for (auto [own, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
    string name = loginReportFileName(loginOf(own->nobody));
    EXPECT_EQ(readWhole(dir.file(name)), own->whole) << name;
    EXPECT_EQ(modeOf(dir.file(name)), 0660u) << name;
    string command = "BUROLINK_COM1=none BUROLINK_COM2=none BUROLINK_COM3=none BUROLINK_COM4=none " +
                     (own->nobody ? asNobody(programFor(true)) : programFor(false)) +
                     " --dir " + shellQuote(dir.path()) + " --postscript 2>" +
                     shellQuote(dir.file(own->mark + ".said"));
    CommandResult job = runCommand(command);
    EXPECT_EQ(job.status, 0) << command;
    EXPECT_TRUE(holdsOnly(job.output, *own, *other)) << own->mark << "\n" << job.output;
    EXPECT_EQ(readWhole(dir.file(own->mark + ".said")),
              "burolink: PostScript job of " + dir.file(name) + "\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, Office,
    ::testing::Values(OfficeCase{"PostScriptOneLogin", Route::postScript, false},
                      OfficeCase{"PostScriptTwoLogins", Route::postScript, true},
                      OfficeCase{"DirectTwoLogins", Route::direct, true},
                      OfficeCase{"FileTwoLogins", Route::fileOnly, true}),
    [](const ::testing::TestParamInfo<OfficeCase>& param) { return string(param.param.name); });

// What stands in the folder's way, set up by a shell in a mount namespace of
// the program's own, so that nothing outside the run sees it.
struct FolderCase {
  const char* name;
  const char* setUp;  // sh commands; DATA is the data folder, SETUP the set-up's folder
  bool asNobody;
  const char* reason;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class FolderCannotKeep : public ::testing::TestWithParam<FolderCase> {
 protected:
  void SetUp() override {
    if (!burosimBinary) GTEST_SKIP() << "burosim is not built";
    if (!TmuxSession::available()) GTEST_SKIP() << TmuxSession::missingMessage();
    if (geteuid() != 0 || access("/usr/bin/unshare", X_OK) != 0) {
      GTEST_SKIP() << "a read-only or full folder of the run's own needs root and unshare";
    }
    if (GetParam().asNobody && !canBecomeNobody()) GTEST_SKIP() << "needs setpriv";
  }
};

TEST_P(FolderCannotKeep, TheCallStopsBeforeTheDialWithABoxThatSaysWhy) {
  const FolderCase& c = GetParam();
  TempDir setup;
  TempDir data;
  writeDemoConfig(setup);
  ASSERT_EQ(chmod(setup.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(setup.file(configFileName).c_str(), 0644), 0);
  string simError;
  auto sim = startBurosim({"--link", setup.file("modem"), "--log", setup.file("sent.log"), "--quick"},
                          simError);
  ASSERT_TRUE(sim) << simError;
  ASSERT_EQ(chown(sim->device().c_str(), nobodyId, nobodyId), 0);

  string program = programFor(c.asNobody) + " /FILE";
  if (c.asNobody) program = asNobody(program);
  string script = string("DATA=") + shellQuote(data.path()) + " SETUP=" + shellQuote(setup.path()) +
                  "; cp \"$SETUP/BUROLINK.cfg\" \"$DATA/\" && chmod 0644 \"$DATA/BUROLINK.cfg\" && " +
                  c.setUp + " && exec " + program;
  TmuxOptions options = programOptions(setup, setup.file("modem"), "/dev/null");
  options.env.emplace_back("BUROLINK_DIR", data.path());
  TmuxSession tmux;
  ASSERT_TRUE(tmux.start("/usr/bin/unshare -m sh -c " + shellQuote(script), options)) << tmux.lastError();
  string why = toTheBureauBox(tmux);
  ASSERT_TRUE(why.empty()) << why;
  tmux.sendKeys({"F1"});
  ASSERT_TRUE(tmux.waitFor("CANNOT KEEP A REPORT IN THE DATA FOLDER", 15)) << tmux.capture();
  string box = tmux.capture();
  EXPECT_NE(box.find(data.path()), string::npos) << box;
  EXPECT_NE(box.find(c.reason), string::npos) << box;
  EXPECT_NE(box.find("No Bureau Was Called"), string::npos) << box;
  EXPECT_EQ(box.find("CALLING EQUIFAX"), string::npos) << box;
  tmux.sendText("x");
  why = leaveFromTheForm(tmux);
  EXPECT_TRUE(why.empty()) << why;
  EXPECT_EQ(readWhole(setup.file("sent.log")).find("ATD"), string::npos) << "the modem dialled";
  EXPECT_FALSE(data.has(journalFileName)) << "no call, no journal line";
}

INSTANTIATE_TEST_SUITE_P(
    Folders, FolderCannotKeep,
    ::testing::Values(
        FolderCase{"ReadOnly", "mount --bind \"$DATA\" \"$DATA\" && mount -o remount,bind,ro \"$DATA\"",
                   false, "The Folder Is On A Read-Only Disk"},
        FolderCase{"Full",
                   "mount -t tmpfs -o size=256k tmpfs \"$DATA\" && cp \"$SETUP/BUROLINK.cfg\" \"$DATA/\" && "
                   "{ dd if=/dev/zero of=\"$DATA/fill\" bs=4k 2>/dev/null; true; }",
                   false, "There Is No Space Left For A Report"},
        FolderCase{"NoPermission", "chmod 0555 \"$DATA\"", true,
                   "You Have No Permission To Write In It"}),
    [](const ::testing::TestParamInfo<FolderCase>& param) { return string(param.param.name); });

}  // namespace

}  // namespace burolink
