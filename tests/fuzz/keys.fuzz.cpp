// Any bytes from the terminal, in any pieces and with any gaps between them,
// through the key decoder: what reaches the screens is a key the program
// knows, nothing stays held back once time has passed, and how the bytes of
// one moment were cut into reads makes no difference.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzRig.h"
#include "terminal/KeyDecoder.h"

namespace burolink {

namespace {

// Sequences a terminal sends, so that the fuzzer reaches the tables.
const char* const terminalWords[] = {
    "\x1b", "\x1b[", "\x1bO", "\x1b[A", "\x1bOP", "\x1b[15~", "\x1b[1;5A", "\x1b[3;2~", "\x1b[[A",
    "\x1b]0;title\a", "\x1bP1$r\x1b\\", "\x1b[?1;2c", "\xc3\xa9", "\xe2\x94\x80", "\xf0\x9f\x98\x80",
    "\r", "\n", "\x7f", "\b", "\t", "a", "[A", "OP"};

struct Piece {
  std::string bytes;
  long long at = 0;  // milliseconds
};

std::vector<Key> decode(const std::vector<Piece>& pieces, bool utf8, bool byteByByte, long long end) {
  KeyDecoder decoder;
  decoder.setUtf8(utf8);
  std::vector<Key> keys;
  Key key;
  for (const Piece& p : pieces) {
    if (byteByByte) {
      for (char c : p.bytes) decoder.feed(&c, 1, p.at);
    } else {
      decoder.feed(p.bytes, p.at);
    }
    while (decoder.take(key)) keys.push_back(key);
  }
  decoder.advance(end);
  while (decoder.take(key)) keys.push_back(key);
  fuzzCheck(decoder.msUntilDeadline(end) < 0, "bytes stay held back after every deadline passed");
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  const bool utf8 = fdp.ConsumeBool();
  std::vector<Piece> pieces;
  std::size_t fed = 0;
  long long now = 1000;
  constexpr unsigned words = sizeof terminalWords / sizeof terminalWords[0];
  while (fdp.remaining_bytes() > 0 && pieces.size() < 400) {
    Piece p;
    unsigned gap = fdp.ConsumeIntegral<unsigned char>();
    // Mostly no gap or one around the ESC and sequence delays.
    now += gap < 128 ? 0 : gap < 240 ? gap % 80 : (gap - 239) * 100;
    p.at = now;
    unsigned kind = fdp.ConsumeIntegral<unsigned char>();
    if (kind % 2 == 0) {
      p.bytes = terminalWords[(kind / 2) % words];
    } else {
      p.bytes = fdp.ConsumeBytesAsString(fdp.ConsumeIntegralInRange<std::size_t>(1, 16));
    }
    if (p.bytes.empty()) continue;
    fed += p.bytes.size();
    pieces.push_back(p);
  }
  const long long end = now + 10000;

  std::vector<Key> keys = decode(pieces, utf8, false, end);
  fuzzCheck(keys.size() <= fed, "more keys than bytes");
  for (const Key& k : keys) {
    bool known = k.extended() ? k.scan > 0 && k.scan < 256 : k.code > 0 && k.code < 256;
    if (!known) fuzzFailure("a key no screen knows: " + std::to_string(k.code) + "/" + std::to_string(k.scan));
  }
  std::vector<Key> again = decode(pieces, utf8, true, end);
  bool same = again.size() == keys.size();
  for (std::size_t i = 0; same && i < keys.size(); ++i) {
    same = again[i].code == keys[i].code && again[i].scan == keys[i].scan;
  }
  fuzzCheck(same, "the keys depend on how the bytes of one moment were cut into reads");
  return 0;
}

}  // namespace burolink
