#pragma once
// Tells when a target has appeared anywhere in the text fed to it so far,
// a byte or a block at a time. The target is compiled into a table of next
// states, one per byte value, so every byte costs a single lookup however
// much text came before it, and none of that text is kept. A block is
// searched with memchr for the target's first byte while nothing is matched.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace burolink {

struct TextMatcher {
  std::string target;
  std::vector<std::uint32_t> next;  // state * 256 + byte -> state
  std::uint32_t state = 0;          // length of the target prefix now matched
  bool seen = false;                // the whole target has appeared
};

TextMatcher makeMatcher(const std::string& target);
// Feeds one byte; true once the target has appeared (it stays seen).
// Inline: a capture feeds every byte of a report to two of them.
inline bool feedByte(TextMatcher& matcher, unsigned char byte) {
  if (matcher.seen) return true;
  matcher.state = matcher.next[matcher.state * 256 + byte];
  if (matcher.state == matcher.target.size()) matcher.seen = true;
  return matcher.seen;
}
// Feeds bytes up to the one that completes the target; how many it took
// (all of them when the target did not appear). The same as feeding them a
// byte at a time and stopping once feedByte answers true.
std::size_t feedUntilSeen(TextMatcher& matcher, const unsigned char* bytes, std::size_t count);
bool feedText(TextMatcher& matcher, const std::string& text);
bool targetSeen(const TextMatcher& matcher);
// As if the text fed so far had been thrown away.
void forgetText(TextMatcher& matcher);

}  // namespace burolink
