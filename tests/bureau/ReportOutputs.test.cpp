/*
 * Checks where the bytes of a bureau call end up: on the printer, in "Credit.rpt" or in both, by
 * settings and bureau. Most cases go through capture(), which opens the outputs, writes the
 * header, feeds the report a byte at a time and ends with finish() or close(); the test then
 * compares the printer's output and the folder with the expected text. Others drive ReportOutputs
 * directly to look at the file while it is still being written. The rest make the printer or the
 * disk fail, and check that the report survives where it can and that the trouble is told once.
 */
#include "bureau/ReportOutputs.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Version.h"
#include "config/ConfigRecord.h"
#include "config/ConfigView.h"
#include "support/TestPlatform.h"

namespace burolink {

namespace {

// Holds one BEL, so a route that drops it gives a text one byte shorter than a route that keeps
// it.
const std::string report = "LINE 1\r\n\aBELL LINE\r\n  END OF REPORT\r\n";
// The header for an empty organisation name: "Credit Report For " is 18 characters, and (80 - 18)
// / 2 gives the 31 blanks. Its trailing blank stays.
const std::string header =
    std::string(31, ' ') + "Credit Report For \r\n" + std::string(34, ' ') + programAndVersion + "\r\n";

// The cases fill this by position, so {true, false, true} means debug mode with capture to file;
// reordering the fields would change the cases without a compile error.
struct Settings {
  bool debugMode = false;
  bool postScriptPrinter = false;
  bool captureToFile = false;
};

struct Capture {
  std::vector<OutputTrouble> troubles;  // every answer of write() that was not none
  OutputTrouble atEnd = OutputTrouble::none;
};

// One bureau call's use of the outputs, in the order the calls make it.
Capture capture(TestPlatform& t, const Settings& s, Bureau bureau, const std::string& bytes,
                bool endMarker = true) {
  t.app.vars.debugMode = s.debugMode;
  t.app.vars.captureToFile = s.captureToFile;
  ConfigRecord config{};
  config.postScriptPrinter = fileFlag(s.postScriptPrinter);
  ReportOutputs out(t.call());
  Capture result;
  out.open(viewOf(config), bureau);
  // Both header calls are made for every bureau and route, as the callers do not choose between
  // them; the expected texts show that an output still gets one header at most.
  out.writeHeaderBeforeInquiry();
  out.writeHeaderAfterInquiry();
  for (char ch : bytes) {
    OutputTrouble trouble = out.write(static_cast<unsigned char>(ch));
    if (trouble != OutputTrouble::none) result.troubles.push_back(trouble);
  }
  // finish() is the clean end: it adds the printer's form feed and answers with any trouble met.
  // close() stands for an aborted call, where atEnd stays none because nothing sets it.
  if (endMarker) {
    result.atEnd = out.finish();
  } else {
    out.close();
  }
  return result;
}

std::string withoutBel(std::string text) {
  std::erase(text, '\a');
  return text;
}

TEST(ReportOutputs, EachRouteGetsTheBytesItsBureauRuleGivesIt) {
  const std::string absent = "(no file)";
  struct Case {
    const char* route;
    Settings settings;
    Bureau bureau;
    std::string file;
    std::string printer;
  };
  const std::string direct = header + report + "\f";
  // BEL is dropped in one combination only: TransUnion to a file with neither debug mode nor
  // PostScript. In debug mode printing directly, the file gets the header for Equifax alone, while
  // the printer gets it for all three bureaus.
  const Case cases[] = {
      {"printer only", {}, Bureau::equifax, absent, direct},
      {"printer only", {}, Bureau::trw, absent, direct},
      {"printer only", {}, Bureau::transUnion, absent, direct},
      {"/FILE", {false, false, true}, Bureau::equifax, header + report, ""},
      {"/FILE", {false, false, true}, Bureau::trw, header + report, ""},
      {"/FILE", {false, false, true}, Bureau::transUnion, header + withoutBel(report), ""},
      {"PostScript", {false, true, true}, Bureau::equifax, header + report, ""},
      {"PostScript", {false, true, true}, Bureau::trw, header + report, ""},
      {"PostScript", {false, true, true}, Bureau::transUnion, header + report, ""},
      {"PostScript without /FILE", {false, true, false}, Bureau::transUnion, header + report, ""},
      {"debug, direct", {true, false, false}, Bureau::equifax, header + report, direct},
      {"debug, direct", {true, false, false}, Bureau::trw, report, direct},
      {"debug, direct", {true, false, false}, Bureau::transUnion, report, direct},
      {"debug, /FILE", {true, false, true}, Bureau::transUnion, header + report, ""},
  };
  for (const Case& c : cases) {
    TestPlatform t;
    // An older report under a name in another case: a route that writes a file must replace it
    // with "Credit.rpt", and a route that only prints must leave its name and contents alone.
    t.dir.write("CREDIT.RPT", "an older report");
    Capture got = capture(t, c.settings, c.bureau, report);
    std::string label = std::string(c.route) + ", " + bureauName(c.bureau);
    std::string name = files::findName(t.dir.path(), "Credit.rpt");
    EXPECT_EQ(name.empty() ? absent : name, c.file == absent ? "CREDIT.RPT" : "Credit.rpt") << label;
    if (c.file != absent) {
      EXPECT_EQ(t.dir.read("Credit.rpt"), c.file) << label;
    } else {
      EXPECT_EQ(t.dir.read("CREDIT.RPT"), "an older report") << label;
    }
    EXPECT_EQ(t.printer.output, c.printer) << label;
    // The PostScript rows expect no job at all: on that route the outputs only fill the file.
    EXPECT_EQ(t.printer.jobs.size(), c.printer.empty() ? 0u : 1u) << label;
    EXPECT_TRUE(got.troubles.empty()) << label;
    EXPECT_EQ(got.atEnd, OutputTrouble::none) << label;
  }
}

TEST(ReportOutputs, AnAbortLeavesWhatWasWrittenWithoutTheFormFeed) {
  TestPlatform t;
  // Debug mode without capture to file feeds printer and file together, so one abort checks both.
  capture(t, {true, false, false}, Bureau::equifax, "PART OF A REP", false);
  EXPECT_EQ(t.printer.output, header + "PART OF A REP");
  EXPECT_EQ(t.dir.read("Credit.rpt"), header + "PART OF A REP");
  EXPECT_FALSE(t.printer.jobOpen());
}

// A path that leaves without closing (an unwind through the capture) must
// still leave the report on disk and the printer free.
TEST(ReportOutputs, OutputsLeftOpenAreClosedWhenTheyGoKeepingWhatCame) {
  TestPlatform t;
  t.app.vars.debugMode = true;
  ConfigRecord config{};
  config.postScriptPrinter = fileFlag(false);
  {
    ReportOutputs out(t.call());
    out.open(viewOf(config), Bureau::equifax);
    out.writeHeaderBeforeInquiry();
    out.writeHeaderAfterInquiry();
    for (char ch : std::string("PART OF A REP")) out.write(static_cast<unsigned char>(ch));
    EXPECT_TRUE(out.isOpen());
    EXPECT_TRUE(t.printer.jobOpen());
  }
  EXPECT_EQ(t.dir.read("Credit.rpt"), header + "PART OF A REP");
  EXPECT_EQ(t.printer.output.find('\f'), std::string::npos);
  EXPECT_FALSE(t.printer.jobOpen());
}

TEST(ReportOutputs, HeaderLinesAreCentredWithHalvesRoundedToEven) {
  struct Case {
    std::string organisation;
    int blanks;  // before line 1
  };
  // Blanks are (80 - length) / 2, and a half goes to the even number. 9 letters make a line of 27,
  // so 26.5 becomes 26; 11 make 29, so 25.5 becomes 26 as well; 13 make 31, so 24.5 becomes 24.
  for (const Case& c : {Case{"", 31}, Case{"ABCDEFGHI", 26}, Case{"ABCDEFGHIJ", 26},
                        Case{"ABCDEFGHIJK", 26}, Case{"ABCDEFGHIJKLM", 24},
                        Case{std::string(28, 'W'), 17}}) {
    TestPlatform t;
    t.app.vars.organisationName = c.organisation;
    std::string line1 = "Credit Report For " + c.organisation;
    EXPECT_EQ(reportHeader(callOptionsOf(t.app.vars)), std::string(static_cast<std::size_t>(c.blanks), ' ') + line1 +
                                       "\r\n" + std::string(34, ' ') + programAndVersion + "\r\n")
        << line1.size();
  }
}

TEST(ReportOutputs, OrganisationNameIsUpperCaseTrimmedAndAtMost28Characters) {
  struct Case {
    const char* value;
    std::string name;
  };
  // Trimming is needed after the cut too: in the last case the 28th character is a blank, so 27
  // characters remain. A null value gives an empty name.
  for (const Case& c : {Case{nullptr, ""}, Case{"", ""}, Case{"   ", ""},
                        Case{"  First Loan & Co. \t", "FIRST LOAN & CO."},
                        Case{"abcdefghijklmnopqrstuvwxyz0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01"},
                        Case{"abcdefghijklmnopqrstuvwxyz0 xyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0"}}) {
    EXPECT_EQ(organisationNameFrom(c.value), c.name) << (c.value ? c.value : "(unset)");
  }
}

TEST(ReportOutputs, InquiryIsSavedInDebugModeOnlyReplacingEveryCaseVariant) {
  TestPlatform t;
  saveInquiry(t.call(), "NOT IN DEBUG MODE");
  EXPECT_FALSE(t.dir.has("Credit.inf"));
  t.dir.write("CREDIT.INF", "old");
  t.dir.write("credit.inf", "older");
  t.app.vars.debugMode = true;
  std::string inquiry = "EQUIFAX INQUIRY\x13\r\n";
  saveInquiry(t.call(), inquiry);
  EXPECT_EQ(t.dir.read("Credit.inf"), inquiry);
  EXPECT_FALSE(t.dir.has("CREDIT.INF"));
  EXPECT_FALSE(t.dir.has("credit.inf"));
}

TEST(ReportOutputs, ReportAndInquiryFilesAreTheOwnersOnlyWhateverTheUmask) {
  // A umask can only take permission bits away: 0000 would leave a too generous mode as it is, and
  // 0277 would turn 0600 into 0400. The files must come out as 0600 under each.
  for (mode_t mask : {0000, 0022, 0277}) {
    TestPlatform t;
    mode_t previous = umask(mask);
    t.app.vars.debugMode = true;
    saveInquiry(t.call(), "INQUIRY");
    capture(t, {true, false, true}, Bureau::trw, report);
    // The umask belongs to the whole process, so it is put back before the checks, where a failing
    // ASSERT would leave the test early.
    umask(previous);
    for (const char* name : {"Credit.rpt", "Credit.inf"}) {
      struct stat info {};
      ASSERT_EQ(stat(t.dir.file(name).c_str(), &info), 0) << name;
      EXPECT_EQ(info.st_mode & 0777, 0600u) << name << " umask " << mask;
    }
  }
}

// What the capture's own file holds so far.
std::string captured(const ReportOutputs& out) {
  files::InputFile input;
  if (out.openReport(input) != 0) return "(no capture file)";
  std::string text;
  input.readEach([&text](const char* data, std::size_t length) {
    text.append(data, length);
    return true;
  });
  return text;
}

// On disk in the capture's own file as the lines come; under the folder's
// names only once the capture has ended.
TEST(ReportOutputs, EachLineIsOnDiskOnceTheLineFallsQuiet) {
  TestPlatform t;
  t.app.vars.captureToFile = true;
  ConfigRecord config{};
  config.postScriptPrinter = fileFlag(false);
  ReportOutputs out(t.call());
  out.open(viewOf(config), Bureau::transUnion);
  out.writeHeaderBeforeInquiry();
  EXPECT_EQ(captured(out), header);
  // The run stops inside a line: "SECO" has no line end yet, so it is not on disk until close()
  // writes it out.
  for (char ch : std::string("FIRST LINE\r\nSECO")) out.write(static_cast<unsigned char>(ch));
  EXPECT_EQ(captured(out), header + "FIRST LINE\r\n");
  EXPECT_FALSE(t.dir.has("Credit.rpt")) << "published while it was written";
  out.close();
  EXPECT_EQ(t.dir.read("Credit.rpt"), header + "FIRST LINE\r\nSECO");
  // The same text is also kept under a second name, made from the login.
  EXPECT_EQ(t.dir.read(out.keptName()), header + "FIRST LINE\r\nSECO");
  EXPECT_EQ(out.keptName(), loginReportFileName(files::fileLogin()));
}

// A line that says bytes are always waiting, and counts who asked.
class AlwaysWaitingSerial : public AbsentSerial {
 public:
  int dataWaiting() override { return ++asked, 5; }
  int asked = 0;
};

// The capture says whether more bytes follow a run, and when the line fell
// quiet; the outputs never ask the line themselves (asking pulls from it).
TEST(ReportOutputs, ALineEndWithMoreToFollowGoesOutOnceTheCaptureFindsTheLineQuiet) {
  AlwaysWaitingSerial serial;
  TestPlatform t(&serial);
  t.app.vars.captureToFile = true;
  ConfigRecord config{};
  config.postScriptPrinter = fileFlag(false);
  ReportOutputs out(t.call());
  out.open(viewOf(config), Bureau::equifax);
  out.writeHeaderBeforeInquiry();
  // Hands over a whole run at once, with the capture's word on whether more bytes are already
  // waiting behind it.
  auto run = [&](const std::string& text, bool moreFollow) {
    out.write(reinterpret_cast<const unsigned char*>(text.data()), text.size(), moreFollow);
  };
  run("FIRST LINE\r\n", true);
  EXPECT_EQ(captured(out), header) << "held: more bytes were to follow";
  out.lineQuiet();
  EXPECT_EQ(captured(out), header + "FIRST LINE\r\n");
  run("SECOND LINE\r\n", false);
  EXPECT_EQ(captured(out), header + "FIRST LINE\r\nSECOND LINE\r\n") << "nothing said to follow it";
  // Even the complete "THIRD LINE" is held here, because the run ends in "FOUR"; lineQuiet()
  // releases held bytes only when they end with a line end.
  run("THIRD LINE\r\nFOUR", true);
  out.lineQuiet();
  EXPECT_EQ(captured(out), header + "FIRST LINE\r\nSECOND LINE\r\n") << "a run that ends inside a line waits for that line's end";
  out.close();
  EXPECT_EQ(t.dir.read("Credit.rpt"), header + "FIRST LINE\r\nSECOND LINE\r\nTHIRD LINE\r\nFOUR");
  EXPECT_EQ(serial.asked, 0);
}

std::string longReport(int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i) text += "REPORT LINE " + std::to_string(i) + " ......................\r\n";
  return text + "END OF REPORT\r\n";
}

TEST(ReportOutputs, PrinterFailingMidwayLosesNothingAndIsToldOnce) {
  const std::string whole = header + longReport(300) + "\f";
  struct Case {
    long failAfter;
    bool toldWhileCapturing;
  };
  // The last case accepts everything except the closing form feed, so no write() can report the
  // failure and only finish() tells it. The others fail while bytes are still coming.
  for (Case c : {Case{0, true}, Case{150, true}, Case{5000, true},
                 Case{static_cast<long>(whole.size()) - 1, false}}) {
    TestPlatform t;
    t.printer.failWritesAfter = c.failAfter;
    t.printer.writeFailure = 27;
    Capture got = capture(t, {}, Bureau::equifax, longReport(300));
    std::string label = "fails after " + std::to_string(c.failAfter);
    // Capture to file is off here, yet the file holds the header and the full report, including
    // what the printer had taken before it failed.
    EXPECT_EQ(t.dir.read("Credit.rpt"), header + longReport(300)) << label;
    // What reached the printer must be an unbroken start of the expected text, with nothing
    // repeated or skipped.
    EXPECT_EQ(whole.compare(0, t.printer.output.size(), t.printer.output), 0) << label;
    EXPECT_LE(t.printer.output.size(), static_cast<std::size_t>(c.failAfter)) << label;
    if (c.toldWhileCapturing) {
      ASSERT_EQ(got.troubles.size(), 1u) << label;
      EXPECT_EQ(got.troubles[0], OutputTrouble::printerFailed) << label;
    } else {
      EXPECT_TRUE(got.troubles.empty()) << label;
    }
    EXPECT_EQ(got.atEnd, OutputTrouble::printerFailed) << label;
    EXPECT_FALSE(t.printer.jobOpen());
  }
}

// A printer that refuses the job from the start.
class RefusingPrinter : public CapturingPrinter {
 public:
  int openJob() override { return printererror::timeout; }
};

TEST(ReportOutputs, PrinterRefusingTheJobLeavesOneHeaderInTheFile) {
  for (Bureau bureau : {Bureau::equifax, Bureau::trw, Bureau::transUnion}) {
    TestPlatform t;
    RefusingPrinter refusing;
    // A second platform is built to put the refusing printer in place of the capturing one; the
    // other parts are borrowed from t, which must outlive it.
    Platform platform{Screen{}, t.terminal, t.keys, t.clock, t.idle, t.absentSerial, refusing,
                      t.dir.path()};
    App app(platform);
    CallContext call = screenCallContext(app);
    ReportOutputs out(call);
    ConfigRecord config{};
    config.postScriptPrinter = fileFlag(false);
    out.open(viewOf(config), bureau);
    out.writeHeaderBeforeInquiry();
    out.writeHeaderAfterInquiry();
    for (char ch : report) out.write(static_cast<unsigned char>(ch));
    EXPECT_EQ(out.finish(), OutputTrouble::printerFailed) << bureauName(bureau);
    EXPECT_EQ(t.dir.read("Credit.rpt"), header + report) << bureauName(bureau);
    EXPECT_EQ(refusing.output, "") << bureauName(bureau);
  }
}

TEST(ReportOutputs, PrinterFailingInDebugModeKeepsTheReportAlreadyInTheFile) {
  TestPlatform t;
  t.printer.failWritesAfter = 100;
  // In this mode the file already has every byte and, for TransUnion, no header. Falling back to
  // the file must therefore add neither a header nor a second copy of the start.
  Capture got = capture(t, {true, false, false}, Bureau::transUnion, longReport(50));
  EXPECT_EQ(t.dir.read("Credit.rpt"), longReport(50));
  ASSERT_EQ(got.troubles.size(), 1u);
  EXPECT_EQ(got.troubles[0], OutputTrouble::printerFailed);
}

TEST(ReportOutputs, TroubleMessagesFitTheProgressLine) {
  for (OutputTrouble trouble : {OutputTrouble::printerFailed, OutputTrouble::fileFailed}) {
    std::string message = troubleMessage(trouble);
    EXPECT_FALSE(message.empty());
    // 44 is the width of the message row in the call box; a longer message would not fit.
    EXPECT_LE(message.size(), 44u) << message;
  }
  EXPECT_EQ(troubleMessage(OutputTrouble::none), "");
}

// A directory on a 64 KB file system of its own, so a report can fill it.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& path) : path_(path) {
    mkdir(path_.c_str(), 0700);
    // Mounting needs root, so other users get mounted_ false and an ordinary folder without the
    // size limit.
    mounted_ = geteuid() == 0 && mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~SmallDisk() {
    // A detaching unmount succeeds even if a file on the disk is still open.
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

TEST(ReportOutputs, FullDiskIsToldAndTheEndIsNotClean) {
  TestPlatform t;
  // Declared after t, so it is unmounted before t is destroyed.
  SmallDisk disk(t.dir.file("small"));
  if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs";
  t.platform.directory = t.dir.file("small");
  // 4000 lines of more than 30 bytes each come to over 120,000 bytes, well past the 64 KB limit.
  Capture got = capture(t, {false, false, true}, Bureau::equifax, longReport(4000));
  ASSERT_EQ(got.troubles.size(), 1u);
  EXPECT_EQ(got.troubles[0], OutputTrouble::fileFailed);
  // The trouble is told once during the capture, but finish() must still answer with it, or the
  // caller would take a cut report for a whole one.
  EXPECT_EQ(got.atEnd, OutputTrouble::fileFailed);
}

TEST(ReportOutputs, FileThatCannotBeCreatedIsToldAtTheFirstByte) {
  TestPlatform t;
  t.platform.directory = t.dir.file("no-such-folder");
  // open() and the header calls come first, but capture() takes no answer from them, so the one
  // byte "X" is what brings the failure out.
  Capture got = capture(t, {false, true, true}, Bureau::trw, "X");
  ASSERT_EQ(got.troubles.size(), 1u);
  EXPECT_EQ(got.troubles[0], OutputTrouble::fileFailed);
  EXPECT_EQ(got.atEnd, OutputTrouble::fileFailed);
}

}  // namespace

}  // namespace burolink
