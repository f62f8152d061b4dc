/*
 * Leads the user from a notice through the modem search and the hardware and bureau screens to the
 * save question. The port is settled before editHardware gets the record, so the later screens and
 * the save work on a filled-in comPort.
 */
#include "shell/FirstRun.h"

#include <cstdint>

#include "config/ConfigFile.h"
#include "config/ConfigRecord.h"
#include "config/ConfigScreens.h"
#include "shell/ModemSearch.h"
#include "ui/App.h"
#include "ui/Desktop.h"
#include "ui/Primitives.h"

namespace burolink {

namespace {

constexpr double firstVersionWithoutSearch = 15;

void showFirstRunNotice(App& app) {
  drawBox(app, 5, 5, 11, 75);
  setColour(app, 4, 7);
  moveCursor(app, 6, 18);
  printLine(app, " When running this program for the first time");
  moveCursor(app, 7, 22);
  printLine(app, "You must create a configuration file.");
  moveCursor(app, 8, 9);
  printLine(app, "You will need your Credit Bureau's phone numbers and passwords.");
  moveCursor(app, 10, 26);
  printLine(app, "Press any key to continue");
  setColour(app, 0, 7);
}

}  // namespace

ConfigSave runFirstTimeSetup(App& app, ConfigRecord& config) {
  drawStatusScreen(app, 1);
  showFirstRunNotice(app);
  waitKey(app);
  if (getDosMajorVersion() >= firstVersionWithoutSearch) {
    config.comPort = 2;
  } else {
    // findModem gives 0 when no port answered or the search was broken off; set-up still goes on,
    // with comPort 0.
    config.comPort = static_cast<std::int16_t>(findModem(app));
  }
  editHardware(app, config);
  editBureauData(app, config);
  ConfigSave result = saveConfigDialog(app, config);
  // Only a declined save closes the port and an open print job here; after another answer the
  // caller goes on with both as they are.
  if (result != ConfigSave::declined) return result;
  app.io.serial.closePort();
  if (app.io.printer.jobOpen()) app.io.printer.closeJob();
  showClosingScreen(app);
  return ConfigSave::declined;
}

// Linux has no DOS version service; a version below 15 keeps the modem search.
double getDosMajorVersion() { return 6; }

}  // namespace burolink
