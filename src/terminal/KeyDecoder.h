#pragma once
// Turns the bytes a terminal sends into PC keys. Pure: no I/O, time comes in
// as milliseconds, so every split arrival and time-out can be tested as data.
//
// Escape sequences come from the built-in table (xterm, tmux/screen, rxvt,
// the Linux console) and from the terminal's own terminfo entries, which win
// over the built-ins. Sequences the table does not know are dropped whole.
#include <algorithm>
#include <cstddef>
#include <deque>
#include <map>
#include <string>

#include "platform/Key.h"

namespace burolink {

class KeyDecoder {
 public:
  // A lone ESC becomes the ESC key when nothing follows within the escape
  // delay: ESCDELAY when set, as in ncurses, else this. A slow link (ssh,
  // a serial console) can part an arrow key's bytes by 20 ms.
  static constexpr long long defaultEscapeDelayMs = 25;
  static constexpr long long longestEscapeDelayMs = 10000;
  // An escape sequence that does not complete within this time, or the
  // escape delay when that is longer, is dropped.
  static constexpr long long sequenceDelayMs = 60;
  // Once a lone ESC was taken or a sequence dropped, the rest of a sequence
  // that arrives late is recognised and dropped for this long (or the
  // escape delay when that is longer), rather than typed as letters.
  static constexpr long long lateTailMs = 50;

  KeyDecoder();

  // Adds or replaces one sequence (from terminfo). Only sequences that start
  // with ESC and have at least two bytes are taken.
  void addSequence(const std::string& bytes, Key key);
  // The byte the terminal's Backspace key sends (terminfo kbs): it becomes
  // key 8, and the other of 8 and 127 becomes 127.
  void setBackspaceByte(unsigned char byte) { backspaceByte_ = byte; }
  // The terminal's erase character (stty erase) is Backspace too. Only a
  // control character that is no other key is taken.
  void setEraseByte(unsigned char byte);
  void setEscapeDelay(long long ms) { escapeDelayMs_ = ms; }
  long long escapeDelay() const { return escapeDelayMs_; }
  // In a UTF-8 locale a multi-byte character is one key; otherwise every
  // byte above 127 is a key of its own.
  void setUtf8(bool utf8) { utf8_ = utf8; }

  // Bytes that arrived at the given time.
  void feed(const char* data, std::size_t length, long long nowMs);
  void feed(const std::string& bytes, long long nowMs) { feed(bytes.data(), bytes.size(), nowMs); }
  // Lets time pass without input: a pending ESC or sequence is settled.
  void advance(long long nowMs);

  // Takes the next decoded key.
  bool take(Key& key);
  bool keyReady() const { return !keys_.empty(); }
  // True when the ESC key is among the decoded keys, behind others or not.
  bool holdsEscape() const;
  // Milliseconds from now until held-back bytes must be settled; -1 when
  // nothing is held back.
  long long msUntilDeadline(long long nowMs) const;

 private:
  struct Entry {
    Key key;
    bool drop = false;  // a known key the program has no use for
  };
  enum class Scan { complete, incomplete, invalid };

  // Each decode step settles the bytes at the front, or answers false when
  // they must wait for more input or for their time-out.
  void decode(long long nowMs);
  bool decodeEscape(long long nowMs);
  bool decodeLateTail(long long nowMs);
  bool decodeUtf8(long long nowMs);
  void decodePlain(unsigned char byte);
  Scan scanSequence(const std::string& bytes, std::size_t& length) const;
  Scan scanControlString(const std::string& bytes, std::size_t& length) const;
  void deliverSequence(const std::string& bytes);
  bool lookUp(const std::string& bytes, Entry& entry) const;
  bool continuesLateHead(unsigned char byte) const;
  void expectLateTail(const std::string& head, long long settledAtMs);  // when it was due
  long long sequenceDelay() const { return std::max(sequenceDelayMs, escapeDelayMs_); }
  void deliver(Key key) { keys_.push_back(key); }

  std::map<std::string, Entry> table_;
  std::string pending_;
  long long pendingSinceMs_ = 0;   // arrival of the first held-back byte
  long long lastArrivalMs_ = 0;
  long long lateTailUntilMs_ = -1;
  std::string lateHead_;  // what was settled before a late tail: ESC, or a dropped start
  long long escapeDelayMs_ = defaultEscapeDelayMs;
  unsigned char backspaceByte_ = 127;
  int eraseByte_ = -1;
  bool utf8_ = true;
  std::deque<Key> keys_;
};

// The code a key above 127 gets for one Unicode character: its code page 437
// byte when it has one there, else 255.
int keyCodeForCodePoint(char32_t codePoint);

// The escape delay an ESCDELAY setting asks for: whole milliseconds from 0
// to longestEscapeDelayMs; anything else (or none) gives the default.
long long escapeDelayFromSetting(const char* setting);

}  // namespace burolink
