#pragma once
// What one bureau call uses, and nothing more: the serial line, the clocks
// and the idle wait, the printer and the data folder for the outputs, the
// progress it reports to, the few options of the run it reads. Each face
// builds one for its calls from its own devices; the steps never see the
// screen or the program's variables.
#include <string>
#include <utility>

#include "Version.h"
#include "call/CallProgress.h"
#include "call/CallTrace.h"
#include "platform/Platform.h"

namespace burolink {

// The options of the run a call reads, as they stand when the face starts it.
struct CallOptions {
  bool debugMode = false;      // "Credit.inf" and "Credit.rpt" kept, the far end echoed
  bool captureToFile = false;  // the report goes to "Credit.rpt", not to the printer
  std::string organisationName;  // in the report's header
  std::string versionText = std::string(" ") + versionNumber;  // after "BUROLINK" in the header
};

// The devices a call runs on: of the platform, all but the screen, the
// terminal and the keyboard, which a face without a screen does not have.
struct CallDevices {
  SerialDriver& serial;
  Clock& clock;
  Idle& idle;
  Printer& printer;
  std::string directory;           // where the report files and the journal live
  SystemLog* systemLog = nullptr;  // none: the calls go to the journal file only
};

inline CallDevices callDevicesOf(const Platform& io) {
  return {io.serial, io.clock, io.idle, io.printer, io.directory, io.systemLog};
}

class CallContext {
 public:
  // `ended` is the face's: once it is set, every wait and loop of a
  // call gives up at its next look.
  CallContext(const CallDevices& devices, CallProgress& face, CallOptions runOptions, const bool& ended)
      : serial(devices.serial),
        clock(devices.clock),
        idle(devices.idle),
        printer(devices.printer),
        directory(devices.directory),
        systemLog(devices.systemLog),
        progress(&face),
        options(std::move(runOptions)),
        programEnded(ended) {}
  CallContext(const CallContext&) = delete;
  CallContext& operator=(const CallContext&) = delete;

  SerialDriver& serial;
  Clock& clock;
  Idle& idle;
  Printer& printer;
  std::string directory;  // where the report files and the journal live
  SystemLog* systemLog;   // none: the calls go to the journal file only
  // Where the call reports: the face, or a listener that put itself in
  // front of it for the length of a call.
  CallProgress* progress;
  CallOptions options;
  const bool& programEnded;
  // The sign-on asked the next wait for the far end's text to send wake-ups.
  bool sendWakeUps = false;
  // The record of the call under way: the journal's while one listens,
  // else one nobody reads.
  CallTrace* trace = &untraced_;

 private:
  CallTrace untraced_;
};

}  // namespace burolink
