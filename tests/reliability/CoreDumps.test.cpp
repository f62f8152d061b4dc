// The passwords in memory never reach a core file: the process is
// non-dumpable and its core limit is zero, and the real program that
// crashes leaves no core where a same-size shell does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "system/CoreDumps.h"
#include "reliability/RealProgram.h"

namespace burolink {

namespace {

using namespace realprogram;

// Matches by prefix, because the kernel may add the process id or more to the name, as in
// core.1234.
bool anyCoreIn(const TempDir& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().filename().string().rfind("core", 0) == 0) return true;
  }
  return false;
}

TEST(CoreDumps, TheProcessIsMadeNonDumpableWithNoCoreLimit) {
  // The threadsafe style starts the test binary afresh for the child instead of continuing from a
  // fork, so other threads cannot disturb it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto child = [] {
    // The limit is raised first so that a zero found later is the work of forbidCoreDumps(). All
    // this runs in a child because the changes would otherwise stay with the test process.
    rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_CORE, &unlimited);
    if (prctl(PR_GET_DUMPABLE) != 1) std::_Exit(2);  // the probe could not fail
    if (!forbidCoreDumps()) std::_Exit(3);
    rlimit now{};
    getrlimit(RLIMIT_CORE, &now);
    struct Check {
      bool holds;
      int code;
    };
    // Each check has its own exit code, so a failure names the broken property: 4 the dumpable
    // flag, 5 the soft limit, 6 the hard limit.
    for (Check c : {Check{prctl(PR_GET_DUMPABLE) == 0, 4}, Check{now.rlim_cur == 0, 5},
                    Check{now.rlim_max == 0, 6}}) {
      if (!c.holds) std::_Exit(c.code);
    }
    std::_Exit(0);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

TEST(CoreDumps, TheRealProgramLeavesNoCoreWhenItCrashes) {
  if (!TmuxSession::available()) GTEST_SKIP() << TmuxSession::missingMessage();
  TempDir probe;
  // The single quotes leave $$ to the inner shell, which therefore kills itself and not the outer
  // one.
  std::string shell = "cd " + shellQuote(probe.path()) + " && ulimit -c unlimited && sh -c 'kill -SEGV $$'";
  int ignored = std::system(("sh -c " + shellQuote(shell) + " 2>/dev/null").c_str());
  (void)ignored;
  if (!anyCoreIn(probe)) GTEST_SKIP() << "this machine writes no core file into the folder (core_pattern)";

  TempDir dir;
  writeDemoConfig(dir);
  TmuxSession tmux;
  // The program inherits the raised limit, and exec puts it in the shell's place.
  std::string command = "ulimit -c unlimited; exec " + shellQuote(BUROLINK_BINARY);
  ASSERT_TRUE(tmux.start("sh -c " + shellQuote(command),
                         programOptions(dir, "none", dir.file("printer.txt"))))
      << tmux.lastError();
  ASSERT_TRUE(tmux.waitFor("Main Menu", 15)) << tmux.capture();
  int pid = tmux.programPid();
  // kill() with zero or a negative number would signal a whole process group, so the pid is
  // checked first.
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGSEGV), 0);
  ASSERT_TRUE(tmux.waitForExit(15)) << tmux.capture();
  EXPECT_EQ(tmux.exitStatus(), 128 + SIGSEGV);
  EXPECT_TRUE(terminalIsCooked(tmux.terminalSettings())) << tmux.terminalSettings();
  EXPECT_FALSE(anyCoreIn(dir)) << "a core file holds the program's memory";
}

}  // namespace

}  // namespace burolink
