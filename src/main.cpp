// The program's entry: builds the real platform and runs BUROLINK on it.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bureau/ReportOutputs.h"
#include "platform/LinuxClock.h"
#include "platform/LinuxIdle.h"
#include "platform/LinuxKeyboard.h"
#include "platform/LinuxPrinter.h"
#include "platform/LinuxTerminal.h"
#include "platform/Platform.h"
#include "platform/Signals.h"
#include "platform/TermiosSerial.h"
#include "shell/App.h"
#include "shell/Program.h"

namespace burolink {

namespace {

const char* const versionLine = "BUROLINK 2.15\n";

const char* const helpText =
    "Usage: burolink [/FILE]\n"
    "\n"
    "BUROLINK 2.15 dials a credit bureau through a Hayes modem, sends the\n"
    "applicant typed into its form and prints the report that comes back.\n"
    "It runs in this terminal (at least 80 x 25) and keeps its settings in\n"
    "BUROLINK.cfg in the current directory.\n"
    "\n"
    "  /FILE        capture every report to Credit.rpt instead of printing it\n"
    "  --help       show this text\n"
    "  --version    show the version\n"
    "\n"
    "Environment:\n"
    "  BUROLINK_COM1 ... BUROLINK_COM4   serial device of each port, or none\n"
    "  BUROLINK_LPT1                     printer device or file, or |command\n"
    "  BUROLINK_ORGANISATION             office name in the report header\n"
    "  NO_COLOR                          set: no colours\n"
    "\n"
    "The keys of every screen, the files, the error numbers and what to do\n"
    "about them: man burolink\n";

std::string commandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

// 1 for --help, 2 for --version, 0 for neither.
int informationRequested(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) return 1;
    if (std::strcmp(argv[i], "--version") == 0) return 2;
  }
  return 0;
}

}  // namespace

int runBurolink(int argc, char** argv) {
  switch (informationRequested(argc, argv)) {
    case 1:
      std::fputs(helpText, stdout);
      return 0;
    case 2:
      std::fputs(versionLine, stdout);
      return 0;
    default:
      break;
  }
  std::setlocale(LC_ALL, "");
  if (!signals::install()) {
    std::fprintf(stderr, "burolink: cannot set up signal handling\n");
    return 1;
  }
  LinuxTerminal terminal;
  if (!terminal.start(STDIN_FILENO, STDOUT_FILENO)) {
    std::fprintf(stderr, "burolink: %s\n", terminal.error().c_str());
    return 1;
  }
  LinuxKeyboard keyboard(terminal);
  keyboard.configure();
  LinuxClock clock;
  LinuxIdle idle(terminal, keyboard, clock);
  TermiosSerial serial;
  LinuxPrinter printer(printerTargetFromEnvironment());
  Platform platform{Screen{}, terminal, keyboard, clock, idle, serial, printer, "."};
  idle.attach(platform);

  App app(platform);
  app.vars.organisationName = organisationNameFrom(std::getenv("BUROLINK_ORGANISATION"));
  int status = runProgram(app, commandTail(argc, argv));

  terminal.present(platform.screen);
  terminal.restore();
  return status;
}

}  // namespace burolink

int main(int argc, char** argv) { return burolink::runBurolink(argc, argv); }
