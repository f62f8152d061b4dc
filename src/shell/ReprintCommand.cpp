/*
 * Finds the folder's last report and sends it to the printer, in the form the configuration asks
 * for. The messages go to standard error, and a failure at any step gives status 1.
 */
#include "shell/ReprintCommand.h"

#include <cerrno>
#include <cstdio>

#include "config/ConfigFile.h"
#include "config/ConfigRecord.h"
#include "print/Reprint.h"
#include "printer/LinuxPrinter.h"
#include "system/Files.h"
#include "system/LinuxClock.h"
#include "ui/ProgramState.h"

namespace burolink {

int reprintLastReport(const std::string& folder) {
  ConfigRecord config{};
  std::size_t got = 0;
  int error = readConfigFile(folder, config, got);
  // A missing configuration file is no failure: the record stays zeroed and printing goes on with
  // that. Other read errors stop here, before a report is looked for.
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
  int result = reprintReport(printer, clock, folder, name, flagSet(config.postScriptPrinter));
  if (result == 0) return 0;
  std::fprintf(stderr, "burolink: %s\n", reprintFailureText(printer, result).c_str());
  return 1;
}

}  // namespace burolink
