#pragma once
// The keyboard: what the terminal sends on the input descriptor, decoded into
// PC keys. Reads never block; the idle wait does the waiting.
#include <deque>

#include "platform/KeyDecoder.h"
#include "platform/Platform.h"

class LinuxTerminal;

class LinuxKeyboard : public Keyboard {
 public:
  explicit LinuxKeyboard(LinuxTerminal& terminal);

  // Takes the terminal's key sequences; call once the terminal has started.
  void configure();

  bool readKey(Key& key) override;
  bool keyWaiting() override;

  // The descriptor the idle wait watches, or -1 while no input is wanted
  // (the terminal is too small to show what the keys would do, or gone).
  int waitHandle() const;
  // Milliseconds until a held-back ESC must be settled, -1 when none.
  long long msUntilDeadline() const;

 private:
  void pump();

  LinuxTerminal& terminal_;
  KeyDecoder decoder_;
  bool hungUp_ = false;
};

// Milliseconds on a clock that never jumps.
long long monotonicMs();
