// The program's entry: builds the real platform and runs BUROLINK on it.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <string>
#include <vector>

#include "Version.h"
#include "bureau/BureauCalls.h"
#include "bureau/ReportOutputs.h"
#include "config/ConfigFile.h"
#include "config/ConfigRecord.h"
#include "journal/CallJournal.h"
#include "system/CoreDumps.h"
#include "system/LinuxClock.h"
#include "system/LinuxIdle.h"
#include "terminal/LinuxKeyboard.h"
#include "printer/LinuxPrinter.h"
#include "terminal/LinuxTerminal.h"
#include "platform/Platform.h"
#include "serial/PortScan.h"
#include "system/Signals.h"
#include "system/SystemLog.h"
#include "serial/SerialPorts.h"
#include "system/Settings.h"
#include "system/TerminationRequest.h"
#include "print/PostScript.h"
#include "print/ReportFiles.h"
#include "print/Reprint.h"
#include "shell/EntryOptions.h"
#include "shell/ListPorts.h"
#include "shell/SettingsCommand.h"
#include "shell/Program.h"
#include "shell/PullCommand.h"
#include "ui/App.h"

namespace burolink {

namespace {

// The program and its version go in place of the %s.
const char* const helpText =
    "Usage: burolink [--dir DIR] [/FILE]\n"
    "       burolink [--dir DIR] --journal [N] [--wide] | --list-ports\n"
    "       burolink [--dir DIR] --reprint | --postscript [FILE] | --settings\n"
    "       burolink [--dir DIR] pull --bureau B --type T --applicant FILE (see PULL)\n"
    "\n"
    "%s dials a credit bureau through a Hayes modem and prints the report.\n"
    "It needs a terminal of at least 80 x 25; its files are in the data folder.\n"
    "\n"
    "  /FILE                capture every report to Credit.rpt, print nothing\n"
    "  --dir DIR            the data folder: BUROLINK.cfg, Credit.rpt, BUROLINK.log\n"
    "  --journal [N]        the last N calls of BUROLINK.log (20); --wide: uncut\n"
    "  --reprint            print your last report again as the configuration says\n"
    "  --postscript [FILE]  write the PostScript job for FILE (default your report)\n"
    "  --settings           show the settings in force and where each came from\n"
    "  --list-ports         list the serial ports present and who holds them\n"
    "  -h, --help           show this text; -V, --version: the version\n"
    "\n"
    "Settings, from the environment, ~/.config/burolink/burolink.conf or\n"
    "/etc/burolink.conf: BUROLINK_COM1 ... BUROLINK_COM4 (a serial device,\n"
    "rfc2217://HOST:PORT, tcp://HOST:PORT or none), BUROLINK_LPT1 (a printer, or\n"
    "|command), BUROLINK_DIR (the data folder unless --dir; default: here),\n"
    "BUROLINK_ORGANISATION (the report header's office), ESCDELAY, NO_COLOR.\n"
    "\n"
    "The keys of every screen, the files and the error numbers: man burolink\n";

std::string joinedWords(const std::vector<std::string>& words) {
  std::string tail;
  for (const std::string& word : words) {
    if (!tail.empty()) tail += ' ';
    tail += word;
  }
  return tail;
}

// --dir, else BUROLINK_DIR, else the current folder; always a whole path.
bool dataFolder(const EntryOptions& options, std::string& folder) {
  std::string problem;
  if (resolveDataFolder(options.directory, folder, problem)) return true;
  std::fprintf(stderr, "burolink: %s\n", problem.c_str());
  return false;
}

int showJournal(const std::string& folder, int count, bool wide) {
  std::string path = files::pathIn(folder, journalFileName);
  files::InputFile input;
  int error = input.open(folder, journalFileName);
  if (error == ENOENT) {
    std::printf("No calls recorded in %s\n", path.c_str());
    return 0;
  }
  if (error != 0) {
    std::fprintf(stderr, "burolink: %s: %s\n", path.c_str(), files::errorText(error).c_str());
    return 1;
  }
  JournalTail tail(static_cast<std::size_t>(count));
  if (!input.readEachFromEnd([&](const char* data, std::size_t length) { return tail.feedBefore(data, length); })) {
    std::fprintf(stderr, "burolink: %s: cannot be read to its end\n", path.c_str());
    return 1;
  }
  std::fputs(journalTable(tail.finish(), wide ? JournalLayout::wide : JournalLayout::fitted).c_str(), stdout);
  return 0;
}

struct StandardOutput {
  int error = 0;
};

void emitToStandardOutput(void* context, const char* data, std::size_t length) {
  auto& out = *static_cast<StandardOutput*>(context);
  if (out.error == 0 && std::fwrite(data, 1, length, stdout) != length) out.error = errno ? errno : EIO;
}

int writePostScript(const std::string& folder, const std::string& file) {
  // A file named on the command line is taken as the shell gave it; the
  // default is the report of the data folder.
  std::string directory = file.empty() ? folder : ".";
  std::string name = file;
  if (name.empty()) {
    std::string problem;
    name = reportToReprint(folder, problem);
    if (name.empty()) {
      std::fprintf(stderr, "burolink: %s\n", problem.c_str());
      return 1;
    }
  }
  files::InputFile input;
  int error = file.empty() ? input.openExact(directory, name) : input.open(directory, name);
  std::string path = files::pathIn(directory, name);
  // On standard error: standard output is the job alone.
  if (error == 0) std::fprintf(stderr, "burolink: PostScript job of %s\n", path.c_str());
  if (error != 0) {
    std::fprintf(stderr, "burolink: %s: %s\n", path.c_str(), files::errorText(error).c_str());
    return 1;
  }
  LinuxClock clock;
  StandardOutput out;
  int result = convertReport(input, emitToStandardOutput, &out, out.error, clock.dateText(),
                             clock.timeText());
  if (std::fflush(stdout) != 0 && result == 0) result = errno ? errno : EIO;
  if (result == 0) return 0;
  if (out.error != 0) {
    std::fprintf(stderr, "burolink: standard output: %s\n", files::errorText(out.error).c_str());
  } else {
    std::fprintf(stderr, "burolink: %s: cannot be read to its end\n", path.c_str());
  }
  return 1;
}

int reprint(const std::string& folder) {
  ConfigRecord config{};
  std::size_t got = 0;
  int error = readConfigFile(folder, config, got);
  if (error != 0 && error != ENOENT) {
    std::fprintf(stderr, "burolink: %s: %s\n", files::pathIn(folder, configFileName).c_str(),
                 files::errorText(error).c_str());
    return 1;
  }
  std::string problem;
  std::string name = reportToReprint(folder, problem);
  if (name.empty()) {
    std::fprintf(stderr, "burolink: %s\n", problem.c_str());
    return 1;
  }
  std::fprintf(stderr, "burolink: printing %s\n", files::pathIn(folder, name).c_str());
  LinuxClock clock;
  LinuxPrinter printer(printerSetting());
  int result = reprintReport(printer, clock, folder, name, config.postScriptPrinter == YES);
  if (result == 0) return 0;
  std::fprintf(stderr, "burolink: %s\n", reprintFailureText(printer, result).c_str());
  return 1;
}

}  // namespace

int runBurolink(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (isPullCommand(arguments)) return runPullCommand(arguments);
  EntryOptions options;
  std::string problem;
  if (!parseEntryOptions(arguments, options, problem)) {
    std::fprintf(stderr, "burolink: %s\nTry 'burolink --help' for more information.\n",
                 problem.c_str());
    return 2;
  }
  switch (options.action) {
    case EntryAction::help:
      std::printf(helpText, programAndVersion);
      return 0;
    case EntryAction::version:
      std::printf("%s\n", programAndVersion);
      return 0;
    default:
      break;
  }
  if (!loadStandardSettings(problem)) {
    std::fprintf(stderr, "burolink: %s\n", problem.c_str());
    return 2;
  }
  switch (options.action) {
    case EntryAction::settings:
      std::fputs(settingsReport(options.directory).c_str(), stdout);
      return 0;
    case EntryAction::listPorts:
      std::fputs(portListing(findSerialPorts(PortScanFolders{})).c_str(), stdout);
      return 0;
    default:
      break;
  }
  if (!forbidCoreDumps()) {
    std::fprintf(stderr, "burolink: cannot keep the passwords out of core dumps\n");
    return 1;
  }
  std::string folder;
  if (!dataFolder(options, folder)) return 1;
  switch (options.action) {
    case EntryAction::journal:
      return showJournal(folder, options.journalCount, options.journalWide);
    case EntryAction::postScript:
      return writePostScript(folder, options.postScriptFile);
    case EntryAction::reprint:
      return reprint(folder);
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
  SerialPorts serial;
  LinuxPrinter printer(printerSetting());
  printer.watchKeys(&keyboard);
  LinuxSystemLog systemLog;
  serial.setSystemLog(&systemLog);
  serial.watchKeys(&keyboard);
  printer.keepReceivingDuringWaits(&serial);
  Platform platform{Screen{}, terminal, keyboard, clock, idle, serial, printer, folder, &systemLog};
  idle.attach(platform);

  App app(platform);
  app.calls = bureauCalls();
  app.vars.organisationName = organisationNameFrom(setting("BUROLINK_ORGANISATION"));
  int status = 0;
  try {
    status = runProgram(app, joinedWords(options.programWords));
  } catch (const TerminationRequest& request) {
    status = request.exitStatus();
  }

  terminal.present(platform.screen);
  terminal.restore();
  return status;
}

}  // namespace burolink

int main(int argc, char** argv) { return burolink::runBurolink(argc, argv); }
