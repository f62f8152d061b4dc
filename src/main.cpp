// The program's entry: builds the real platform and runs BUROLINK on it.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "Version.h"
#include "system/CoreDumps.h"
#include "system/LinuxClock.h"
#include "terminal/LinuxIdle.h"
#include "terminal/LinuxKeyboard.h"
#include "terminal/LinuxTerminal.h"
#include "platform/Platform.h"
#include "serial/PortScan.h"
#include "system/Signals.h"
#include "system/Settings.h"
#include "system/TerminationRequest.h"
#include "shell/EntryOptions.h"
#include "shell/HelpText.h"
#include "shell/JournalCommand.h"
#include "shell/LinuxDevices.h"
#include "shell/ListPorts.h"
#include "shell/PostScriptCommand.h"
#include "shell/ReprintCommand.h"
#include "shell/SettingsCommand.h"
#include "shell/Program.h"
#include "shell/PullCommand.h"
#include "ui/App.h"

namespace burolink {

namespace {

// --dir, else BUROLINK_DIR, else the current folder; always a whole path.
bool dataFolder(const EntryOptions& options, std::string& folder) {
  std::string problem;
  if (resolveDataFolder(options.directory, folder, problem)) return true;
  std::fprintf(stderr, "burolink: %s\n", problem.c_str());
  return false;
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
      printHelp();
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
      return reprintLastReport(folder);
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
  LinuxDevices devices;
  devices.printer.watchKeys(&keyboard);
  devices.serial.watchKeys(&keyboard);
  Platform platform{Screen{}, terminal, keyboard, clock, idle, devices.serial, devices.printer,
                    folder, &devices.systemLog};
  idle.attach(platform.serial, &platform.screen);

  App app(platform);
  bindCalls(app);
  int status = 0;
  try {
    status = runProgram(app, programWordsText(options));
  } catch (const TerminationRequest& request) {
    status = request.exitStatus();
  }

  terminal.present(platform.screen);
  terminal.restore();
  return status;
}

}  // namespace burolink

int main(int argc, char** argv) { return burolink::runBurolink(argc, argv); }
