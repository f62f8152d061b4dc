#pragma once
// "Lpt1": the device, FIFO, file or |command named by BUROLINK_LPT1.
//
// How the printer's troubles become the program's printer error numbers:
//   24  not responding: a device that cannot be opened, a FIFO without a
//       reader, a printer that takes nothing for longer than the stall limit,
//       a device that is off line, a command that cannot be found
//   25  device fault: a device reporting an error, a command that stops
//       taking the job or ends with a non-zero status
//   27  out of paper (a device)
//   57  any other input/output failure
//   61  a printer file on a full disk
//   70  permission denied (a printer file)
//   75  the target is a directory or a block device
//   76  the folder of a printer file does not exist
#include <string>

#include "platform/Platform.h"

namespace burolink {

class KeyWatch;

constexpr const char* defaultPrinterDevice = "/dev/lp0";

// The printer the settings name: BUROLINK_LPT1 when it is set and not
// empty (`given`), otherwise the default device.
struct PrinterSetting {
  std::string target;
  bool given = false;
};
PrinterSetting printerSetting(const char* defaultDevice = defaultPrinterDevice);
// BUROLINK_LPT1, or /dev/lp0 when it is not set or empty.
std::string printerTargetFromEnvironment();
// The fix told for a printer that cannot be reached.
constexpr const char* printerSettingFix = "set BUROLINK_LPT1, for instance '|lp' for the default CUPS queue";

class LinuxPrinter : public Printer {
 public:
  // A write that cannot go on for `stallMilliseconds` counts as a printer
  // that does not respond.
  explicit LinuxPrinter(std::string target, int stallMilliseconds = 30000);
  explicit LinuxPrinter(const PrinterSetting& setting, int stallMilliseconds = 30000);
  ~LinuxPrinter() override;
  LinuxPrinter(const LinuxPrinter&) = delete;
  LinuxPrinter& operator=(const LinuxPrinter&) = delete;

  int check() override;
  int openJob() override;
  int write(const char* data, std::size_t length) override;
  int closeJob() override;
  bool jobOpen() const override { return open_; }
  void hurry() override { hurried_ = true; }
  PrinterFailure lastFailure() const override;

  // A wait for a printer that takes nothing ends as soon as ESC is typed on
  // these keys (the key stays for the screen that reads it), as it does for
  // a termination signal: the printer then counts as not responding.
  void watchKeys(KeyWatch* keys) { keys_ = keys; }
  // While a job's write waits for the printer, this line is kept receiving:
  // its far end is stopped rather than overrunning it.
  void keepReceivingDuringWaits(SerialDriver* line) { line_ = line; }

 private:
  int openPath(bool& isDevice);
  int startCommand();
  int endCommand(bool stoppedEarly);
  // Ends a running command and everything it started (its process group)
  // without waiting for the job to finish.
  void endCommandNow();
  int failureNumber(int errorValue) const;
  // Records why the printer failed and answers its number.
  int refuse(int number, const std::string& reason);
  // failureNumber with the system's reason recorded.
  int failed(int errorValue);
  // The device's own status lines, recorded when they tell a fault.
  int deviceStatus();

  std::string target_;
  bool given_ = true;  // BUROLINK_LPT1 named the target
  int stallMilliseconds_;
  int fd_ = -1;
  KeyWatch* keys_ = nullptr;
  SerialDriver* line_ = nullptr;
  int child_ = -1;  // the running command of a |command job
  bool isCommand_ = false;
  bool isDevice_ = false;
  bool open_ = false;
  int jobError_ = 0;  // the first failure of the open job
  bool hurried_ = false;  // until the next job
  std::string reason_;    // of the last failure
  int stallUsedMs_ = 0;   // the stall limit of the last wait
  bool printerAtFault_ = false;  // the device's status told it: no setting helps
};

}  // namespace burolink
