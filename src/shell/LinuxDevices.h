#pragma once
// What both faces of the program put together on Linux besides their
// terminal and keyboard: the serial ports, the printer and the system log,
// wired to each other, and the bureau calls and office name in the App.
#include "bureau/BureauCalls.h"
#include "bureau/ReportOutputs.h"
#include "printer/LinuxPrinter.h"
#include "serial/SerialPorts.h"
#include "system/Settings.h"
#include "system/SystemLog.h"
#include "ui/App.h"

namespace burolink {

struct LinuxDevices {
  // A printer slow to take its bytes keeps the line read, so the far end is
  // held by XOFF instead of overrunning the receive buffer.
  LinuxDevices() : printer(printerSetting()) {
    serial.setSystemLog(&systemLog);
    printer.keepReceivingDuringWaits(&serial);
  }
  LinuxDevices(const LinuxDevices&) = delete;
  LinuxDevices& operator=(const LinuxDevices&) = delete;

  SerialPorts serial;
  LinuxPrinter printer;
  LinuxSystemLog systemLog;
};

// The office's name for the report's header, from its setting.
inline std::string organisationSetting() { return organisationNameFrom(setting("BUROLINK_ORGANISATION")); }

inline void bindCalls(App& app) {
  app.calls = bureauCalls();
  app.vars.organisationName = organisationSetting();
}

}  // namespace burolink
