#include "modem/ModemLink.h"
#include "call/CallContext.h"
#include "call/CallProgress.h"
#include "call/Waits.h"

namespace burolink {

namespace {
constexpr double dtrSeconds = 0.1;
}

// The modem is expected to hang up on the DTR drop; nothing is sent to it.
void hangUp(CallContext& call) {
  SerialDriver& serial = call.serial;
  call.progress->message("HANGING UP");
  serial.setDtr(false);
  pauseFor(call, dtrSeconds);
  serial.setDtr(true);
  serial.setDtr(false);
  serial.setDtr(true);
  pauseFor(call, dtrSeconds);
  serial.closePort();
  pauseFor(call, dtrSeconds);
  serial.closePort();
}

}  // namespace burolink
