// The commands that work without the full screen, run as the real program:
// the journal table, the PostScript job on standard output, reprints, and
// the data folder they all read.
#include <gtest/gtest.h>

#include "bureau/ReportOutputs.h"
#include "config/ConfigFile.h"
#include "config/ConfigRecord.h"
#include "journal/CallJournal.h"
#include "support/RunCommand.h"
#include "support/TestPlatform.h"

namespace burolink {

namespace {

// The parentheses and the backslash are here because PostScript strings give them a meaning, so a
// job that copied them unescaped would fail the check further down. The lines end in CR LF, and
// the direct printer must get exactly these bytes.
const std::string report = "    Credit Report For\r\nLINE ONE (A) \\ B\r\nLINE TWO\r\n";

// Single quotes keep the shell from acting on blanks and on the '|' that begins a print command.
// The text itself must not hold a single quote, since nothing is escaped here.
std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Every run names all four ports and a printer, so nothing real is touched.
std::string program(const std::string& printer = "/dev/null", const std::string& dirSetting = "") {
  // Assignments in front of a command hold for that one run only. BUROLINK_DIR is set even when it
  // is empty, so a value in the tester's own environment cannot reach the program.
  return "BUROLINK_COM1=none BUROLINK_COM2=none BUROLINK_COM3=none BUROLINK_COM4=none "
         "BUROLINK_LPT1=" + quoted(printer) + " BUROLINK_DIR=" + quoted(dirSetting) + " " +
         quoted(BUROLINK_BINARY);
}

void writeConfig(const TempDir& dir, bool postScript) {
  // The file is the raw memory of the record, so the test and the program must be built with the
  // same ConfigRecord layout. Only the PostScript flag is set apart from the defaults.
  ConfigRecord config{};
  setDefaultConfig(config);
  config.postScriptPrinter = fileFlag(postScript);
  dir.write(configFileName, std::string(reinterpret_cast<const char*>(&config), sizeof config));
}

// The job without its date and time, which follow the clock.
std::string withoutClock(const std::string& job) {
  // A line is dropped when it holds "-19" or "-20", as a date such as 03-14-2024 does. Other text
  // with those characters goes too, but from both jobs alike, so use this only to compare one job
  // with another.
  std::string kept;
  std::size_t start = 0;
  while (start < job.size()) {
    std::size_t end = job.find('\n', start);
    // A last line without a line end runs to the end of the job. start then becomes size + 1,
    // which ends the loop, and the line gets a '\n' like the others.
    if (end == std::string::npos) end = job.size();
    std::string line = job.substr(start, end - start);
    if (line.find("-19") == std::string::npos && line.find("-20") == std::string::npos) kept += line + "\n";
    start = end + 1;
  }
  return kept;
}

}  // namespace

TEST(EntryCommands, TheJournalTableShowsTheLastCallsOfTheDataFolder) {
  TempDir dir;
  std::string journal;
  // The calls carry the sizes 1001 to 1025. The last twenty are 1006 to 1025, so 1005 is the
  // newest one that must be missing.
  for (int i = 1; i <= 25; ++i) {
    CallRecord record;
    record.bureau = "TRW";
    record.result = "GOT REPORT";
    record.bytes = 1000 + i;
    journal += journalLine(record);
  }
  dir.write(journalFileName, journal);
  CommandResult all = runCommand(program() + " --dir " + quoted(dir.path()) + " --journal");
  EXPECT_EQ(all.status, 0);
  // Twenty calls and one line besides them make 21 line ends. With a count of 3 below, the same
  // sum gives 4.
  EXPECT_EQ(std::count(all.output.begin(), all.output.end(), '\n'), 21) << all.output;
  EXPECT_EQ(all.output.find("1005"), std::string::npos) << "older than the last 20";
  EXPECT_NE(all.output.find("1006"), std::string::npos);
  // This run names the folder through BUROLINK_DIR instead of --dir, so both ways to choose it are
  // covered.
  CommandResult three = runCommand(program("/dev/null", dir.path()) + " --journal 3");
  EXPECT_EQ(three.status, 0);
  EXPECT_EQ(std::count(three.output.begin(), three.output.end(), '\n'), 4) << three.output;
  EXPECT_NE(three.output.find("1025"), std::string::npos);

  // A folder without a journal is no fault: the status stays 0 and the output names the folder
  // that was looked in.
  TempDir empty;
  CommandResult none = runCommand(program() + " --dir " + quoted(empty.path()) + " --journal");
  EXPECT_EQ(none.status, 0);
  EXPECT_NE(none.output.find(empty.path()), std::string::npos) << none.output;
}

TEST(EntryCommands, PostScriptOnStandardOutputIsTheJobTheReprintSends) {
  TempDir dir;
  dir.write(reportFileName, report);
  writeConfig(dir, true);
  CommandResult job = runCommand(program() + " --dir " + quoted(dir.path()) + " --postscript");
  ASSERT_EQ(job.status, 0);
  // rfind with position 0 can match only at the very start, so this asks whether the job begins
  // with "%!".
  EXPECT_EQ(job.output.rfind("%!", 0), 0u) << job.output.substr(0, 40);
  EXPECT_NE(job.output.find("(LINE ONE \\(A\\) \\\\ B)"), std::string::npos);

  TempDir elsewhere;
  elsewhere.write("old.rpt", "OTHER REPORT\r\n");
  // old.rpt exists only in the folder the shell changes to, while --dir points to another one.
  // Finding its text shows that a named file is looked up from the working directory and not from
  // the data folder.
  CommandResult named = runCommand("cd " + quoted(elsewhere.path()) + " && " + program() +
                                   " --dir " + quoted(dir.path()) + " --postscript old.rpt");
  ASSERT_EQ(named.status, 0);
  EXPECT_NE(named.output.find("(OTHER REPORT)"), std::string::npos);

  // The printer is an ordinary file in the temporary folder, so what was sent to it can be read
  // back afterwards.
  std::string printed = dir.file("printer.ps");
  CommandResult again = runCommand(program(printed) + " --dir " + quoted(dir.path()) + " --reprint");
  ASSERT_EQ(again.status, 0);
  // The two jobs come from separate runs and may carry different times, so only the rest of their
  // lines is compared.
  EXPECT_EQ(withoutClock(dir.read("printer.ps")), withoutClock(job.output));
}

TEST(EntryCommands, ADirectPrinterGetsTheTextAgainWithAFormFeed) {
  TempDir dir;
  dir.write(reportFileName, report);
  writeConfig(dir, false);
  std::string printed = dir.file("printer.txt");
  CommandResult again = runCommand(program(printed) + " --dir " + quoted(dir.path()) + " --reprint");
  ASSERT_EQ(again.status, 0);
  // With the PostScript flag off the report goes out byte for byte, and a single form feed follows
  // it to eject the page.
  EXPECT_EQ(dir.read("printer.txt"), report + "\f");
}

TEST(EntryCommands, FaultsAreMessagesWithTheirNumbersAndAFailingStatus) {
  TempDir dir;
  writeConfig(dir, false);
  // Status 1 stands for a command that was understood but failed, status 2 for a command line that
  // was refused. The first case relies on the folder having a configuration but no report yet.
  struct Case {
    std::string command;
    int status;
    std::string message;
  } cases[] = {
      {program() + " --dir " + quoted(dir.path()) + " --reprint", 1, "no report to print"},
      {program() + " --dir " + quoted(dir.file("missing")) + " --journal", 1, "No such file or directory"},
      {program() + " --dir " + quoted(dir.path()) + " --postscript nothing.rpt", 1, "nothing.rpt"},
      {program() + " --journal=many", 2, "Try 'burolink --help'"},
  };
  for (const Case& c : cases) {
    // With 2>&1 the message is found whichever of the two output streams it was written to.
    CommandResult result = runCommand(c.command + " 2>&1");
    EXPECT_EQ(result.status, c.status) << c.command << "\n" << result.output;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << c.command << "\n" << result.output;
  }
  // The report may be written only now, after the "no report to print" case has run. From here on
  // a reprint gets as far as the printer, and the faults are the printer's.
  dir.write(reportFileName, report);
  std::string intoMissingFolder = dir.file("no/such/folder/printer.txt");
  CommandResult fault = runCommand(program(intoMissingFolder) + " --dir " + quoted(dir.path()) + " --reprint 2>&1");
  EXPECT_EQ(fault.status, 1);
  EXPECT_NE(fault.output.find("the folder of the printer file does not exist (error 76)"), std::string::npos)
      << fault.output;
  // A setting that begins with '|' names a command to print through. One that cannot be found
  // gives error 77, apart from the error 25 of a command that ran and failed.
  CommandResult notFound =
      runCommand(program("|no-such-print-command-here") + " --dir " + quoted(dir.path()) + " --reprint 2>&1");
  EXPECT_EQ(notFound.status, 1);
  EXPECT_NE(notFound.output.find("the printer command cannot be found (check BUROLINK_LPT1 and the PATH) (error 77)"),
            std::string::npos)
      << notFound.output;
  // A command that fails says its exit status and which printer it is.
  CommandResult failing = runCommand(program("|false") + " --dir " + quoted(dir.path()) + " --reprint 2>&1");
  EXPECT_EQ(failing.status, 1);
  EXPECT_NE(failing.output.find("the print command failed (error 25): LPT1 = |false (BUROLINK_LPT1): the command "
                                "ended with exit status 1"),
            std::string::npos)
      << failing.output;
  EXPECT_EQ(failing.output.find("device fault"), std::string::npos) << failing.output;
  EXPECT_NE(failing.output.find("set BUROLINK_LPT1, for instance '|lp' for the default CUPS queue"), std::string::npos)
      << failing.output;
}

}  // namespace burolink
