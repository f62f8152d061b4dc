#pragma once
// What the fuzz targets share: a program on the test platform whose keyboard
// plays keys the fuzzer chose and lets a target look at the screen before
// every key is taken, and a way to fail loudly.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>

#include "platform/Platform.h"
#include "support/TestPlatform.h"
#include "ui/App.h"

namespace burolink {

// A broken property: say which and stop, so libFuzzer keeps the input.
[[noreturn]] inline void fuzzFailure(const std::string& what) {
  std::fprintf(stderr, "PROPERTY BROKEN: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

// The text is made only when the property broke: checks run before every
// key and on every byte, and a string built each time was a good part of
// an input's time.
inline void fuzzCheck(bool holds, const char* what) {
  if (!holds) fuzzFailure(what);
}

// Keys in order; `beforeKey` runs each time the program asks for a key while
// one is there, so a target can check what the program shows at that moment.
class FuzzKeyboard : public Keyboard {
 public:
  bool readKey(Key& key) override {
    if (keys.empty()) return false;
    if (beforeKey) beforeKey();
    key = keys.front();
    keys.pop_front();
    ++taken;
    return true;
  }
  bool keyWaiting() override { return !keys.empty(); }

  std::deque<Key> keys;
  std::function<void()> beforeKey;
  long taken = 0;
};

// One fresh program, keyboard played by the fuzzer, no serial ports.
struct FuzzProgram {
  VirtualClock clock;
  TestTerminal terminal;
  TestIdle idle{clock};
  CapturingPrinter printer;
  AbsentSerial serial;
  TempDir dir;
  FuzzKeyboard keyboard;
  Platform platform{Screen{}, terminal, keyboard, clock, idle, serial, printer, dir.path()};
  App app{platform};

  FuzzProgram() { idle.limitSeconds = 600; }
};

// A key from two fuzzer bytes: mostly the keys the screens know, sometimes
// any byte or any scan code.
template <class Provider>
Key fuzzKey(Provider& fdp) {
  static const int scans[] = {15, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68,
                              71, 72, 73, 75, 77, 79, 80, 81, 82, 83};
  static const int codes[] = {8, 9, 13, 27, 5, 4, 127, ' ', 'a', 'z', 'A', 'Z', '0', '9',
                              'y', 'n', 'm', 'f', '-', '/', '*', ',', '.', '~', '@', '#', '|'};
  unsigned choice = fdp.template ConsumeIntegral<unsigned char>();
  unsigned value = fdp.template ConsumeIntegral<unsigned char>();
  switch (choice % 4) {
    case 0: return Key{0, scans[value % (sizeof scans / sizeof scans[0])]};
    case 1: return Key{codes[value % (sizeof codes / sizeof codes[0])], 0};
    case 2: return value == 0 ? Key{0, static_cast<int>(choice)} : Key{static_cast<int>(value), 0};
    default: return Key{static_cast<int>(32 + value % 95), 0};
  }
}

}  // namespace burolink
