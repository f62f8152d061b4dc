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

// BUROLINK_LPT1, or /dev/lp0 when it is not set or empty.
std::string printerTargetFromEnvironment();

class LinuxPrinter : public Printer {
 public:
  // A write that cannot go on for `stallMilliseconds` counts as a printer
  // that does not respond.
  explicit LinuxPrinter(std::string target, int stallMilliseconds = 30000);
  ~LinuxPrinter() override;
  LinuxPrinter(const LinuxPrinter&) = delete;
  LinuxPrinter& operator=(const LinuxPrinter&) = delete;

  int check() override;
  int openJob() override;
  int write(const char* data, std::size_t length) override;
  int closeJob() override;
  bool jobOpen() const override { return open_; }
  void hurry() override { hurried_ = true; }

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

  std::string target_;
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
};

}  // namespace burolink
