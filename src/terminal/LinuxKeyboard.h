#pragma once
// The keyboard: what the terminal sends on the input descriptor, decoded into
// PC keys. Reads never block; the idle wait does the waiting.
#include <deque>

#include "terminal/KeyDecoder.h"
#include "terminal/KeyWatch.h"
#include "platform/Platform.h"

namespace burolink {

class LinuxTerminal;

class LinuxKeyboard : public Keyboard, public KeyWatch {
 public:
  explicit LinuxKeyboard(LinuxTerminal& terminal);

  // Takes the terminal's key sequences; call once the terminal has started.
  void configure();

  bool readKey(Key& key) override;
  bool keyWaiting() override;

  // The descriptor the idle wait watches, or -1 while no input is wanted
  // (the terminal is too small to show what the keys would do, or gone).
  int waitHandle() const override;
  // Milliseconds until a held-back ESC must be settled, -1 when none.
  long long msUntilDeadline() const override;
  // What the idle wait's poll() said about the input descriptor. Between
  // waits the keyboard then reads only when input may have come: a loop
  // that asks for a key on every pass makes no system call for it.
  void noteWaitResult(bool inputReady) override;
  // For a send held by the far end; no key is taken.
  bool escapeWaiting() override;
  // Reads what the terminal sent into the key buffer, keys stay waiting.
  void takeInput() { pump(); }
  // Reads of the input descriptor so far, for tests and benchmarks.
  long inputChecks() const { return inputChecks_; }

  // Even without a wait that saw input, the descriptor is looked at this
  // often, for loops that are busy with the serial line and never wait.
  void setRecheckMs(long long milliseconds) { recheckMs_ = milliseconds; }

 private:
  void pump();
  bool inputMayHaveCome(long long nowMs) const;

  LinuxTerminal& terminal_;
  KeyDecoder decoder_;
  bool hungUp_ = false;
  bool inputMayBeReady_ = true;
  long long nextCheckMs_ = 0;
  long long recheckMs_ = 10;
  long inputChecks_ = 0;
};

}  // namespace burolink
