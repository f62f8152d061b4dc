#include "terminal/KeyDecoder.h"

#include <algorithm>

#include "terminal/Cp437.h"

namespace burolink {

namespace {

constexpr unsigned char esc = 27;
constexpr std::size_t longestSequence = 256;  // beyond this, only garbage

// OSC, DCS, APC, PM and SOS: a terminal's reports, which run up to BEL or
// the string terminator (ESC and a backslash) and are never keys.
bool isStringIntroducer(unsigned char byte) {
  return byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X';
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
bool isFunctionKey(const Key& key) { return key.extended() && key.scan >= scancode::f1 && key.scan <= scancode::f10; }

std::size_t utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

int keyCodeForCodePoint(char32_t codePoint) {
  int byte = unicodeToCp437(codePoint);
  return byte >= 128 ? byte : 255;
}

long long escapeDelayFromSetting(const char* setting) {
  if (setting == nullptr || *setting == '\0') return KeyDecoder::defaultEscapeDelayMs;
  long long ms = 0;
  for (const char* at = setting; *at; ++at) {
    if (*at < '0' || *at > '9') return KeyDecoder::defaultEscapeDelayMs;
    ms = ms * 10 + (*at - '0');
    if (ms > KeyDecoder::longestEscapeDelayMs) return KeyDecoder::defaultEscapeDelayMs;
  }
  return ms;
}

KeyDecoder::KeyDecoder() {
  auto scan = [&](const std::string& tail, int code) { table_["\x1b" + tail] = Entry{Key{0, code}}; };
  const std::string csi = "[";
  const std::string ss3 = "O";
  // Cursor keys: normal mode (CSI) and application mode (SS3); rxvt's shifted forms.
  for (const auto& prefix : {csi, ss3}) {
    scan(prefix + "A", scancode::up);
    scan(prefix + "B", scancode::down);
    scan(prefix + "C", scancode::right);
    scan(prefix + "D", scancode::left);
    scan(prefix + "H", scancode::home);
    scan(prefix + "F", scancode::end);
    scan(prefix + "a", scancode::up);
    scan(prefix + "b", scancode::down);
    scan(prefix + "c", scancode::right);
    scan(prefix + "d", scancode::left);
  }
  scan(csi + "Z", scancode::shiftTab);
  scan("\t", scancode::shiftTab);  // the Linux console's Shift+Tab
  // The editing keypad, VT220 style; 7 and 8 are rxvt's Home and End.
  scan(csi + "1~", scancode::home);
  scan(csi + "2~", scancode::insert);
  scan(csi + "3~", scancode::del);
  scan(csi + "4~", scancode::end);
  scan(csi + "5~", scancode::pageUp);
  scan(csi + "6~", scancode::pageDown);
  scan(csi + "7~", scancode::home);
  scan(csi + "8~", scancode::end);
  // F1-F4: xterm and tmux (SS3), rxvt and old xterm (CSI 11~-14~), the Linux
  // console (CSI [A-[E); F5-F10 are the same everywhere.
  const char* ss3Function = "PQRS";
  for (int n = 0; n < 4; ++n) scan(ss3 + ss3Function[n], scancode::f1 + n);
  for (int n = 0; n < 5; ++n) scan(csi + std::to_string(11 + n) + "~", scancode::f1 + n);
  for (int n = 0; n < 5; ++n) scan(csi + "[" + static_cast<char>('A' + n), scancode::f1 + n);
  const int highFunction[] = {17, 18, 19, 20, 21};
  for (int n = 0; n < 5; ++n) scan(csi + std::to_string(highFunction[n]) + "~", scancode::f1 + 5 + n);
  // The keypad's Enter in application mode.
  table_["\x1bOM"] = Entry{Key{keycode::enter, 0}};
}

void KeyDecoder::addSequence(const std::string& bytes, Key key) {
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != esc) return;
  table_[bytes] = Entry{key};
}

void KeyDecoder::setEraseByte(unsigned char byte) {
  bool control = (byte >= 1 && byte < 32) || byte == 127;
  bool otherKey = byte == '\t' || byte == '\r' || byte == '\n' || byte == esc;
  if (control && !otherKey) eraseByte_ = byte;
}

void KeyDecoder::feed(const char* data, std::size_t length, long long nowMs) {
  if (length == 0) return;
  // What was held back before these bytes came is settled first: a lone ESC
  // that waited long enough is the ESC key, whatever follows.
  advance(nowMs);
  if (pending_.empty()) pendingSinceMs_ = nowMs;
  pending_.append(data, length);
  lastArrivalMs_ = nowMs;
  decode(nowMs);
}

void KeyDecoder::advance(long long nowMs) { decode(nowMs); }

bool KeyDecoder::holdsEscape() const {
  for (const Key& key : keys_) {
    if (!key.extended() && key.code == keycode::escape) return true;
  }
  return false;
}

bool KeyDecoder::take(Key& key) {
  if (keys_.empty()) return false;
  key = keys_.front();
  keys_.pop_front();
  return true;
}

long long KeyDecoder::msUntilDeadline(long long nowMs) const {
  if (pending_.empty()) return -1;
  bool loneEscape = pending_.size() == 1 && static_cast<unsigned char>(pending_[0]) == esc;
  long long deadline = pendingSinceMs_ + (loneEscape ? escapeDelayMs_ : sequenceDelay());
  return deadline > nowMs ? deadline - nowMs : 0;
}

void KeyDecoder::decode(long long nowMs) {
  while (!pending_.empty()) {
    std::size_t before = pending_.size();
    unsigned char byte = static_cast<unsigned char>(pending_[0]);
    bool progressed;
    if (byte == esc) {
      progressed = decodeEscape(nowMs);
    } else if (pendingSinceMs_ < lateTailUntilMs_ && continuesLateHead(byte)) {
      progressed = decodeLateTail(nowMs);
    } else if (byte >= 0x80 && utf8_) {
      progressed = decodeUtf8(nowMs);
    } else {
      decodePlain(byte);
      pending_.erase(0, 1);
      lateTailUntilMs_ = -1;
      lateHead_.clear();
      progressed = true;
    }
    if (!progressed) return;
    // Bytes left after a settled key are held from now on.
    if (pending_.size() != before && !pending_.empty()) pendingSinceMs_ = std::max(pendingSinceMs_, lastArrivalMs_);
  }
}

bool KeyDecoder::decodeEscape(long long nowMs) {
  if (pending_.size() == 1) {
    if (nowMs - pendingSinceMs_ < escapeDelayMs_) return false;
    deliver(Key{keycode::escape, 0});
    pending_.clear();
    expectLateTail("\x1b", pendingSinceMs_ + escapeDelayMs_);
    return true;
  }
  if (static_cast<unsigned char>(pending_[1]) == esc) {
    // ESC pressed twice: the first one stands alone.
    deliver(Key{keycode::escape, 0});
    pending_.erase(0, 1);
    return true;
  }
  std::size_t length = 0;
  switch (scanSequence(pending_, length)) {
    case Scan::incomplete:
      if (nowMs - pendingSinceMs_ < sequenceDelay()) return false;
      expectLateTail(pending_, pendingSinceMs_ + sequenceDelay());
      pending_.clear();  // it never completed: dropped whole
      return true;
    case Scan::invalid:
      pending_.erase(0, length);
      return true;
    case Scan::complete:
      deliverSequence(pending_.substr(0, length));
      pending_.erase(0, length);
      return true;
  }
  return true;
}

bool KeyDecoder::continuesLateHead(unsigned char byte) const {
  if (lateHead_.size() == 1) return byte == '[' || byte == 'O';
  return !lateHead_.empty() && byte >= 0x20 && byte <= 0x7E;
}

void KeyDecoder::expectLateTail(const std::string& head, long long settledAtMs) {
  // A control string (OSC and the like) has no tail worth recognising.
  if (head.size() >= 2 && head[1] != '[' && head[1] != 'O') return;
  lateHead_ = head;
  lateTailUntilMs_ = settledAtMs + std::max(lateTailMs, escapeDelayMs_);
}

bool KeyDecoder::decodeLateTail(long long nowMs) {
  std::string sequence = lateHead_ + pending_;
  std::size_t length = 0;
  Scan scan = scanSequence(sequence, length);
  if (scan == Scan::incomplete) {
    if (nowMs - pendingSinceMs_ < sequenceDelay()) return false;
    scan = Scan::invalid;
    length = sequence.size();
  }
  Entry entry;
  bool known = scan == Scan::complete && lookUp(sequence.substr(0, length), entry);
  bool afterLoneEscape = lateHead_.size() == 1;
  std::size_t tail = length > lateHead_.size() ? length - lateHead_.size() : 0;
  lateTailUntilMs_ = -1;
  lateHead_.clear();
  if (tail == 0) return true;  // none of it is here: the bytes are read afresh
  // A CSI tail is a sequence by its form, and so is the rest of a dropped
  // start; an 'O' right after ESC could be typed, so only a known SS3 key counts.
  if (!afterLoneEscape || pending_[0] == '[' || known) {
    pending_.erase(0, tail);
    return true;
  }
  decodePlain(static_cast<unsigned char>(pending_[0]));
  pending_.erase(0, 1);
  return true;
}

bool KeyDecoder::decodeUtf8(long long nowMs) {
  unsigned char lead = static_cast<unsigned char>(pending_[0]);
  std::size_t need = utf8Length(lead);
  if (need == 0) {
    pending_.erase(0, 1);  // a stray continuation or an impossible lead byte
    return true;
  }
  for (std::size_t i = 1; i < need && i < pending_.size(); ++i) {
    if (!isContinuation(static_cast<unsigned char>(pending_[i]))) {
      pending_.erase(0, i);
      return true;
    }
  }
  if (pending_.size() < need) {
    if (nowMs - pendingSinceMs_ < sequenceDelay()) return false;
    pending_.clear();
    return true;
  }
  char32_t codePoint = lead & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < need; ++i) codePoint = (codePoint << 6) | (static_cast<unsigned char>(pending_[i]) & 0x3F);
  deliver(Key{keyCodeForCodePoint(codePoint), 0, codePoint});
  pending_.erase(0, need);
  return true;
}

void KeyDecoder::decodePlain(unsigned char byte) {
  if (byte == 0) return;  // Ctrl+Space and the like: nothing the program knows
  if (byte == 13 || byte == 10) {
    deliver(Key{keycode::enter, 0});
  } else if (byte == backspaceByte_ || byte == eraseByte_) {
    deliver(Key{keycode::backspace, 0});
  } else if (byte == 8 || byte == 127) {
    deliver(Key{keycode::del127, 0});  // the other of the two
  } else {
    deliver(Key{byte, 0});
  }
}

KeyDecoder::Scan KeyDecoder::scanSequence(const std::string& bytes, std::size_t& length) const {
  // bytes[0] is ESC and bytes[1] is not.
  unsigned char introducer = static_cast<unsigned char>(bytes[1]);
  if (isStringIntroducer(introducer)) return scanControlString(bytes, length);
  if (introducer != '[' && introducer != 'O') {
    length = 2;  // ESC and one key: Alt with that key
    return Scan::complete;
  }
  std::size_t i = 2;
  if (introducer == '[' && i < bytes.size() && bytes[i] == '[') {
    // The Linux console's F1-F5: ESC [ [ and one letter.
    if (i + 1 >= bytes.size()) return Scan::incomplete;
    length = i + 2;
    return Scan::complete;
  }
  for (; i < bytes.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x40 && byte <= 0x7E) {
      length = i + 1;
      return Scan::complete;
    }
    bool parameter = byte >= 0x30 && byte <= 0x3F;
    bool intermediate = introducer == '[' && byte >= 0x20 && byte <= 0x2F;
    if (!parameter && !intermediate) {
      length = i;  // broken off by another key: drop what came so far
      return Scan::invalid;
    }
    if (i >= longestSequence) {
      length = i + 1;
      return Scan::invalid;
    }
  }
  return Scan::incomplete;
}

KeyDecoder::Scan KeyDecoder::scanControlString(const std::string& bytes, std::size_t& length) const {
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 7) {
      length = i + 1;
      return Scan::invalid;
    }
    if (byte == 24 || byte == 26) {  // CAN and SUB cancel it
      length = i + 1;
      return Scan::invalid;
    }
    if (byte == esc) {
      if (i + 1 >= bytes.size()) return Scan::incomplete;
      length = bytes[i + 1] == '\\' ? i + 2 : i;  // a new sequence ends it too
      return Scan::invalid;
    }
    if (i >= longestSequence) {
      length = i + 1;
      return Scan::invalid;
    }
  }
  return Scan::incomplete;
}

void KeyDecoder::deliverSequence(const std::string& bytes) {
  Entry entry;
  if (lookUp(bytes, entry) && !entry.drop) deliver(entry.key);
}

bool KeyDecoder::lookUp(const std::string& bytes, Entry& entry) const {
  auto found = table_.find(bytes);
  if (found != table_.end()) {
    entry = found->second;
    return true;
  }
  if (bytes.size() < 3) return false;
  // A key with Shift, Alt or Ctrl: xterm puts ";modifier" after the key's
  // number (CSI 1;5A, CSI 3;2~), old xterm puts the modifier after SS3. The
  // cursor and editing keys count as themselves; a modified function key
  // is dropped, so that Shift+F1 does not act as F1.
  char introducer = bytes[1];
  char final = bytes.back();
  std::string parameters = bytes.substr(2, bytes.size() - 3);
  std::string reduced;
  if (introducer == '[') {
    std::size_t semicolon = parameters.find(';');
    if (semicolon == std::string::npos) return false;
    std::string number = parameters.substr(0, semicolon);
    if (number == "1" && final != '~') number.clear();
    reduced = "\x1b[" + number + final;
    if (table_.find(reduced) == table_.end() && number.empty()) reduced = std::string("\x1bO") + final;
  } else if (introducer == 'O') {
    if (parameters.empty()) return false;
    reduced = std::string("\x1bO") + final;
  } else {
    return false;
  }
  found = table_.find(reduced);
  if (found == table_.end()) return false;
  entry = found->second;
  if (isFunctionKey(entry.key) || entry.key.code == keycode::enter) entry.drop = true;
  return true;
}

}  // namespace burolink
