#pragma once
// The wait between two passes of a polling loop: bring the terminal up to
// date, then sleep in poll() until a key, a byte from the serial line, a
// signal, or whatever is due next: the loop's own deadline, a held-back ESC,
// the driver's next look at a modem line. Nothing due: no wake-up at all.
// Also where a termination signal turns into the emergency shutdown.
#include "platform/Platform.h"

namespace burolink {

class LinuxTerminal;
class LinuxKeyboard;
class LinuxClock;

class LinuxIdle : public Idle {
 public:
  LinuxIdle(LinuxTerminal& terminal, LinuxKeyboard& keyboard, LinuxClock& clock);
  // No terminal and no keyboard: the waits of a call made from the command line.
  explicit LinuxIdle(LinuxClock& clock);

  // The serial driver to watch and, on the full screen, the screen to
  // present; call once they are built.
  void attach(SerialDriver& serial, const Screen* screen = nullptr);
  void waitUntil(double due) override;
  void waitAtMost(double seconds) override;

  // Hangs up the modem, runs the shutdown hooks and closes the port, then
  // throws TerminationRequest for the entry to catch; the entry restores the
  // terminal and exits with the request's status.
  void emergencyShutdown(int signalNumber);
  // The first termination signal is left for the call to see and end by
  // itself, as on ESC; only a second one takes the emergency shutdown.
  void leaveFirstTerminationToTheCall() { firstTerminationToTheCall_ = true; }

 private:
  int timeoutMs(double due);
  void waitFor(int timeoutMs);
  void shutDownIfAsked();

  LinuxTerminal* terminal_;
  LinuxKeyboard* keyboard_;
  bool firstTerminationToTheCall_ = false;
  LinuxClock& clock_;
  SerialDriver* serial_ = nullptr;
  const Screen* screen_ = nullptr;
};

}  // namespace burolink
