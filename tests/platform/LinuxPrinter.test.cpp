/*
 * Runs LinuxPrinter against real targets in a temporary folder: plain files, FIFOs whose reader
 * the test controls, and shell commands given after a "|". A job goes through openJob, write and
 * closeJob, mostly by way of printJob, and the number that comes back is compared with the one
 * expected for that trouble. Short stall limits keep the time-out tests quick, while hour-long
 * ones prove that a call did not wait. Tests that request termination do so in a forked child, and
 * the parent then looks at the files and processes left behind.
 */
#include "printer/LinuxPrinter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "system/Signals.h"
#include "support/TestPlatform.h"

namespace burolink {

namespace {

// Collects bytes until read gives 0 (no writer left) or -1 (nothing there now). The descriptor
// must be non-blocking, or this would wait as long as a writer keeps the FIFO open.
std::string readAvailable(int fd) {
  std::string got;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

// One job of the given bytes: the first error of open, writes and close.
int printJob(Printer& printer, const std::string& bytes) {
  int result = printer.openJob();
  if (result != 0) return result;
  // Blocks of 8192 bytes, the last one shorter: 20000 bytes go as 8192, 8192 and 3616. The first
  // error ends the loop.
  for (std::size_t at = 0; at < bytes.size() && result == 0; at += 8192) {
    result = printer.write(bytes.data() + at, std::min<std::size_t>(8192, bytes.size() - at));
  }
  // Closed after a failed write too, so that the printer can take another job; the write's error
  // then wins over the close's.
  int closed = printer.closeJob();
  return result != 0 ? result : closed;
}

// True once the process is gone or a zombie nobody reaps (a container's
// first process may not).
bool goneWithin(int pid, double seconds) {
  // The look comes before the time test, so 0 seconds still looks once. Tries are 10 ms apart,
  // which makes tries * 0.01 the seconds slept.
  for (int tries = 0;; ++tries) {
    std::string stat;
    if (std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r")) {
      char buffer[512] = {};
      std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
      std::fclose(file);
      stat.assign(buffer, n);
    }
    // The state letter follows the program name in parentheses, as in "123 (sleep) Z". The name
    // may hold a ")" itself, so the last one is sought.
    std::size_t close = stat.rfind(')');
    if (stat.empty() || (close != std::string::npos && stat.compare(close, 3, ") Z") == 0)) return true;
    if (tries * 0.01 >= seconds) return false;
    usleep(10 * 1000);
  }
}

std::string bigJob() {
  std::string job;
  // Comes to 448890 bytes, against the 65536 a Linux pipe holds by default.
  for (int i = 0; i < 20000; ++i) job += "line " + std::to_string(i) + " of the job\r\n";
  return job;  // well past what a pipe holds
}

// A FIFO as the printer; its reader, when there is one, takes nothing until
// the test reads.
struct PrinterFifo {
  // Must stay ahead of path, whose initialiser calls dir.file; members are built in the order they
  // are declared.
  TempDir dir;
  std::string path = dir.file("lp.fifo");
  int reader = -1;
  ~PrinterFifo() { closeReader(); }
  void closeReader() {
    if (reader >= 0) close(reader);
    // Forgotten once closed, so that the destructor does not close the same number again after a
    // test has called this.
    reader = -1;
  }
};

// A failed ASSERT returns from this helper alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
// stop as well.
void makeFifo(PrinterFifo& fifo) { ASSERT_EQ(mkfifo(fifo.path.c_str(), 0600), 0); }

void makeFifoWithReader(PrinterFifo& fifo) {
  ASSERT_NO_FATAL_FAILURE(makeFifo(fifo));
  // With O_NONBLOCK the open succeeds before there is a writer, and readAvailable ends on an empty
  // FIFO instead of waiting.
  fifo.reader = open(fifo.path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fifo.reader, 0);
}

TEST(LinuxPrinter, RegularFileIsAppendedToJobAfterJobAndTheCheckWritesOnlyBlankBackspace) {
  // Under umask 0277 a file created with mode 0600 would come out as 0400. The test wants 0600
  // either way, so the mode may not depend on the umask.
  for (mode_t mask : {0000, 0277}) {
    TempDir dir;
    std::string path = dir.file("printer.out");
    mode_t previous = umask(mask);
    LinuxPrinter printer(path);
    EXPECT_EQ(printer.check(), 0);
    // The umask belongs to the whole process; it is put back before an ASSERT can leave the test.
    umask(previous);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "umask " << mask;
    EXPECT_EQ(dir.read("printer.out"), " \b");
    EXPECT_EQ(printJob(printer, "first job\f"), 0);
    EXPECT_FALSE(printer.jobOpen());
    EXPECT_EQ(printJob(printer, "second job\f"), 0);
    EXPECT_EQ(dir.read("printer.out"), " \bfirst job\fsecond job\f");
  }
}

TEST(LinuxPrinter, UnusableTargetsGiveTheirNumbers) {
  TempDir dir;
  struct Case {
    std::string target;
    int number;
  };
  // A missing name in a folder that exists gives 24 under /dev, a folder as target 75, and a
  // missing folder 76. The check and openJob must agree.
  for (const Case& c : {Case{"/dev/no-such-printer-xyz", 24}, Case{dir.path(), 75},
                        Case{dir.file("missing-dir/printer.out"), 76}}) {
    LinuxPrinter printer(c.target);
    EXPECT_EQ(printer.check(), c.number) << c.target;
    EXPECT_EQ(printer.openJob(), c.number) << c.target;
    EXPECT_FALSE(printer.jobOpen());
  }
}

TEST(LinuxPrinter, FifoWithoutAReaderIsNotResponding) {
  PrinterFifo fifo;
  ASSERT_NO_FATAL_FAILURE(makeFifo(fifo));
  LinuxPrinter printer(fifo.path);
  // A plain blocking open for writing would wait here until a reader came.
  EXPECT_EQ(printer.check(), 24);
  EXPECT_EQ(printer.openJob(), 24);
}

TEST(LinuxPrinter, FifoWithAReaderGetsTheTestBytesAndTheJobExactly) {
  PrinterFifo fifo;
  ASSERT_NO_FATAL_FAILURE(makeFifoWithReader(fifo));
  LinuxPrinter printer(fifo.path);
  EXPECT_EQ(printer.check(), 0);
  EXPECT_EQ(readAvailable(fifo.reader), " \b");
  EXPECT_EQ(printJob(printer, "REPORT\r\n\f"), 0);
  EXPECT_EQ(readAvailable(fifo.reader), "REPORT\r\n\f");
}

TEST(LinuxPrinter, FifoWhoseReaderStopsReadingIsNotRespondingInsteadOfAHang) {
  PrinterFifo fifo;
  ASSERT_NO_FATAL_FAILURE(makeFifoWithReader(fifo));
  // Nobody reads, so the job fills the FIFO and the write then meets the 100 ms stall limit.
  LinuxPrinter printer(fifo.path, 100);
  EXPECT_EQ(printJob(printer, bigJob()), 24);
}

// After the operator gave up, a printer that takes nothing does not get the
// whole stall limit (here far longer than any test may run).
TEST(LinuxPrinter, AHurriedJobGivesUpOnAStalledPrinterAtOnce) {
  PrinterFifo fifo;
  ASSERT_NO_FATAL_FAILURE(makeFifoWithReader(fifo));
  LinuxPrinter printer(fifo.path, 3600 * 1000);
  ASSERT_EQ(printer.openJob(), 0);
  printer.hurry();
  std::string job = bigJob();
  EXPECT_EQ(printer.write(job.data(), job.size()), 24);
  printer.closeJob();
  char drained[4096];
  // The hurried job left the FIFO full. Without this emptying the next write would find no room
  // and wait out the hour-long limit.
  while (read(fifo.reader, drained, sizeof drained) > 0) {
  }
  ASSERT_EQ(printer.openJob(), 0);
  EXPECT_EQ(printer.write("x", 1), 0) << "the next job is not hurried";
  printer.closeJob();
}

TEST(LinuxPrinter, FifoWhoseReaderGoesAwayFailsWithoutKillingTheProgram) {
  PrinterFifo fifo;
  ASSERT_NO_FATAL_FAILURE(makeFifoWithReader(fifo));
  LinuxPrinter printer(fifo.path, 100);
  ASSERT_EQ(printer.openJob(), 0);
  fifo.closeReader();
  EXPECT_EQ(printer.write("x", 1), 24);  // EPIPE, and SIGPIPE did not end the test
  // The close tells the failure again rather than answering 0 for a job that never arrived.
  EXPECT_EQ(printer.closeJob(), 24);
}

TEST(LinuxPrinter, CommandGetsEachJobWholeOnItsStandardInput) {
  TempDir dir;
  std::string out = dir.file("spool.out");
  // The command is started anew for each job, so it needs ">>" to keep the first job when the
  // second comes.
  LinuxPrinter printer("|cat >> '" + out + "'");
  EXPECT_EQ(printer.check(), 0);
  // The shell creates the file as soon as it runs the command, so a missing file shows that the
  // check ran nothing.
  EXPECT_FALSE(dir.has("spool.out"));  // no job for the check
  std::string job = bigJob();
  EXPECT_EQ(printJob(printer, job), 0);
  // Read straight after the close, which must therefore have waited for cat to finish writing.
  EXPECT_EQ(dir.read("spool.out"), job);
  EXPECT_EQ(printJob(printer, "second\f"), 0);
  EXPECT_EQ(dir.read("spool.out"), job + "second\f");
}

TEST(LinuxPrinter, FailingCommandsGiveAnErrorNotAHang) {
  // The size of the job decides where a failure shows. "head -c 10" quits with status 0 after ten
  // bytes: the big job breaks off with 25, while "x" is taken whole and gives 0. With "sleep 30"
  // the big job stalls in the write, but "x" fits in the pipe and the 24 comes from the close.
  struct Case {
    std::string target;
    int bigJobNumber;
    int smallJobNumber;
  };
  for (const Case& c : {Case{"|false", 25, 25}, Case{"|exit 3", 25, 25},
                        Case{"|head -c 10 >/dev/null", 25, 0}, Case{"|no-such-command-xyz", 77, 77},
                        Case{"|sleep 30", 24, 24}}) {
    // One printer serves both jobs, so a failure of the first may not carry over into the second.
    LinuxPrinter printer(c.target, 300);
    EXPECT_EQ(printJob(printer, bigJob()), c.bigJobNumber) << c.target;
    EXPECT_EQ(printJob(printer, "x"), c.smallJobNumber) << c.target << " (a small job)";
  }
}

TEST(LinuxPrinter, AProgramBeingEndedDoesNotWaitForItsPrintCommand) {
  // The fast style forks at EXPECT_EXIT, so the child works in the parent's folder and the parent
  // can read the pid file it leaves.
  GTEST_FLAG_SET(death_test_style, "fast");
  TempDir dir;
  const std::string pidFile = dir.file("command.pid");
  // Takes the job, then never ends: only a close that does not wait returns.
  const std::string target = "|echo $$ > '" + pidFile + "'; cat > /dev/null; exec sleep 3600";
  // In a child of its own: the termination request cannot be taken back.
  auto child = [&] {
    LinuxPrinter printer(target, 3600 * 1000);
    if (printer.openJob() != 0 || printer.write("report", 6) != 0) std::_Exit(2);
    // Allows 3000 tries of 10 ms, about 30 s. Closing before the shell has written its pid would
    // leave nothing to check afterwards.
    for (int tries = 0; dir.read("command.pid").empty(); ++tries) {
      if (tries == 3000) std::_Exit(4);  // the command never started
      usleep(10 * 1000);
    }
    signals::requestTermination(SIGTERM);
    if (printer.closeJob() != 0) std::_Exit(3);
    std::_Exit(0);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  // "exec" keeps the shell's process number, so the pid written by "echo $$" is also that of the
  // long sleep.
  std::string pid = dir.read("command.pid");
  ASSERT_FALSE(pid.empty());
  EXPECT_TRUE(goneWithin(std::stoi(pid), 10)) << "the command outlived the program";
}

// `|sleep 777` and what a command starts in the background outlived a time-out
// and the program's end: only sh was ended. The command has a process group
// of its own, and the whole group goes.
TEST(LinuxPrinter, WhatACommandStartedEndsWithAnEndedJob) {
  GTEST_FLAG_SET(death_test_style, "fast");
  // Three ways for a job to end early: the pipe fills up and the write times out, the close times
  // out waiting for the command, or a termination request arrives before the close.
  enum class Ending { writeStalls, commandNeverEnds, programEnds };
  struct Case {
    const char* name;
    const char* command;  // after "|"; writes the pid of what it left running to PID
    Ending ending;
    int number;  // of the job
  };
  const Case cases[] = {
      {"takes nothing", "sleep 3600 & echo $! > PID; sleep 3600", Ending::writeStalls, 24},
      {"takes the job, never ends", "cat > /dev/null; sleep 3600 & echo $! > PID; wait",
       Ending::commandNeverEnds, 24},
      {"the program ends mid-job", "sleep 3600 & echo $! > PID; cat > /dev/null; wait",
       Ending::programEnds, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string command = c.command;
    // The path is put in quotes for the shell. Just the first PID is replaced, so a command may
    // hold one.
    command.replace(command.find("PID"), 3, "'" + dir.file("left.pid") + "'");
    auto leftBehind = [&] {
      for (int tries = 0; tries < 1000; ++tries) {
        std::string text = dir.read("left.pid");
        // The file exists before echo has filled it; the newline at its end shows that the number
        // is complete. After about 10 s without one the answer is 0.
        if (!text.empty() && text.back() == '\n') return std::stoi(text);
        usleep(10 * 1000);
      }
      return 0;
    };
    if (c.ending == Ending::programEnds) {
      auto child = [&] {
        LinuxPrinter printer("|" + command, 3600 * 1000);
        if (printer.openJob() != 0 || printer.write("report", 6) != 0) std::_Exit(2);
        // Waits until the background process is known to run, or the close could come before there
        // is anything to end.
        if (leftBehind() == 0) std::_Exit(3);
        signals::requestTermination(SIGTERM);
        if (printer.closeJob() != 0) std::_Exit(4);
        std::_Exit(0);
      };
      EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
    } else {
      LinuxPrinter printer("|" + command, 300);
      ASSERT_EQ(printer.openJob(), 0);
      int result = 0;
      // For commandNeverEnds nothing is written: the close gives cat its end of input, the command
      // starts its sleep and waits for it, and the close runs into the 300 ms limit.
      if (c.ending == Ending::writeStalls) {
        std::string job = bigJob();
        result = printer.write(job.data(), job.size());
      }
      int closed = printer.closeJob();
      EXPECT_EQ(result != 0 ? result : closed, c.number);
    }
    int pid = leftBehind();
    // Must stop the test on 0, because kill with pid 0 would signal the test's own process group.
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(goneWithin(pid, 10)) << "pid " << pid << " outlived the job";
    // A failed test should not leave a sleep of an hour behind.
    if (!goneWithin(pid, 0)) kill(pid, SIGKILL);
  }
}

TEST(LinuxPrinter, CommandCheckLooksTheFirstWordUpWithoutRunningIt) {
  TempDir dir;
  std::string marker = dir.file("ran");
  struct Case {
    std::string target;
    int number;
  };
  // The first word ends at a blank or at a shell character, so "/bin/cat>" is looked up as
  // "/bin/cat", and blanks before it are skipped. The shell's own "exec" passes, while an empty
  // command gives 77.
  for (const Case& c : {Case{"|no-such-command-xyz -d x", 77}, Case{"|/no/such/path/lp", 77},
                        Case{"|  cat > '" + marker + "'", 0}, Case{"|/bin/cat>'" + marker + "'", 0},
                        Case{"|exec cat > '" + marker + "'", 0}, Case{"|", 77}}) {
    LinuxPrinter printer(c.target);
    EXPECT_EQ(printer.check(), c.number) << c.target;
  }
  // The redirection would have created this file had one of the commands run.
  EXPECT_FALSE(dir.has("ran"));
}

TEST(LinuxPrinter, TargetComesFromTheEnvironmentWithLp0AsDefault) {
  const char* saved = getenv("BUROLINK_LPT1");
  // Copied, since setenv may invalidate the text that getenv pointed to.
  std::string keep = saved ? saved : "";
  setenv("BUROLINK_LPT1", "|lp -d office", 1);
  EXPECT_EQ(printerTargetFromEnvironment(), "|lp -d office");
  // Set but empty counts as unset.
  setenv("BUROLINK_LPT1", "", 1);
  EXPECT_EQ(printerTargetFromEnvironment(), "/dev/lp0");
  unsetenv("BUROLINK_LPT1");
  EXPECT_EQ(printerTargetFromEnvironment(), "/dev/lp0");
  if (saved) setenv("BUROLINK_LPT1", keep.c_str(), 1);
}

// Every failure names the printer and how its setting stands, gives the
// system's reason and, unless the printer itself needs a hand, the fix; a
// command that fails tells its exit status, not a device fault.
TEST(LinuxPrinter, EachFailureNamesThePrinterItsReasonAndTheFix) {
  TempDir dir;
  struct Case {
    // Holds the target and whether the environment gave it; without that the printer text ends in
    // "is unset".
    PrinterSetting setting;
    bool job;  // the failure shows in a job; otherwise in the check
    int number;
    std::string printer;
    std::string reason;
  };
  const std::string noDevice = "/dev/burolink-no-such-printer";
  const Case cases[] = {
      {{noDevice, false}, false, 24, "LPT1 = " + noDevice + " (BUROLINK_LPT1 is unset)", "No such file or directory"},
      {{noDevice, true}, false, 24, "LPT1 = " + noDevice + " (BUROLINK_LPT1)", "No such file or directory"},
      {{dir.path(), true}, false, 75, "LPT1 = " + dir.path() + " (BUROLINK_LPT1)", "a folder, not a printer"},
      {{dir.file("no/printer.out"), true}, false, 76, "LPT1 = " + dir.file("no/printer.out") + " (BUROLINK_LPT1)",
       "its folder does not exist"},
      {{"|no-such-command-xyz -d x", true}, false, 77, "LPT1 = |no-such-command-xyz -d x (BUROLINK_LPT1)",
       "\"no-such-command-xyz\" is not a program on the PATH"},
      {{"|exit 3", true}, true, 25, "LPT1 = |exit 3 (BUROLINK_LPT1)", "the command ended with exit status 3"},
      {{"|false", true}, true, 25, "LPT1 = |false (BUROLINK_LPT1)", "the command ended with exit status 1"},
      {{"|kill -9 $$", true}, true, 25, "LPT1 = |kill -9 $$ (BUROLINK_LPT1)", "the command was ended by signal 9"},
      {{"|sleep 30", true}, true, 24, "LPT1 = |sleep 30 (BUROLINK_LPT1)", "took nothing for 1 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting.target);
    LinuxPrinter printer(c.setting, 300);
    // The big job makes a command that quits early break the pipe during the write. The reason
    // must still be the exit status or the signal, not the broken pipe.
    int number = c.job ? printJob(printer, bigJob()) : printer.check();
    EXPECT_EQ(number, c.number);
    PrinterFailure failure = printer.lastFailure();
    EXPECT_EQ(failure.printer, c.printer);
    // Compares the beginning alone, so more text may follow the reason. The 300 ms limit of "sleep
    // 30" is told as 1 s.
    EXPECT_EQ(failure.reason.rfind(c.reason, 0), 0u) << failure.reason;
    EXPECT_EQ(failure.fix, printerSettingFix);
    EXPECT_EQ(failure.command, c.setting.target[0] == '|');
  }
  LinuxPrinter ready(dir.file("printer.out"));
  EXPECT_EQ(ready.check(), 0);
  EXPECT_EQ(ready.lastFailure().reason, "") << "a check that worked leaves nothing to tell";
}

TEST(LinuxPrinter, AnUnsetSettingMeansTheDefaultDeviceAndSaysSo) {
  const char* saved = getenv("BUROLINK_LPT1");
  std::string keep = saved ? saved : "";
  unsetenv("BUROLINK_LPT1");
  PrinterSetting unset = printerSetting("/dev/burolink-no-such-printer");
  setenv("BUROLINK_LPT1", "|lp", 1);
  PrinterSetting given = printerSetting("/dev/burolink-no-such-printer");
  // Put back before the expectations. The else branch is needed because the variable now holds
  // "|lp" even if it was unset at first.
  if (saved) {
    setenv("BUROLINK_LPT1", keep.c_str(), 1);
  } else {
    unsetenv("BUROLINK_LPT1");
  }
  EXPECT_EQ(unset.target, "/dev/burolink-no-such-printer");
  EXPECT_FALSE(unset.given);
  EXPECT_EQ(given.target, "|lp");
  EXPECT_TRUE(given.given);
  // The setting carries its "not given" mark into the failure text.
  LinuxPrinter printer(unset);
  EXPECT_EQ(printer.check(), 24);
  EXPECT_EQ(printer.lastFailure().printer, "LPT1 = /dev/burolink-no-such-printer (BUROLINK_LPT1 is unset)");
}

}  // namespace

}  // namespace burolink
