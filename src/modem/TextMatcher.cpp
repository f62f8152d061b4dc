/*
 * makeMatcher compiles the target into a state table that feedByte then walks, one lookup per
 * byte. A matcher must come from makeMatcher before it is fed, since a default one has no table.
 * Once seen is set the table is no longer read, so the final state needs no row.
 */
#include "modem/TextMatcher.h"

namespace burolink {

namespace {
constexpr std::uint32_t byteValues = 256;
}

TextMatcher makeMatcher(const std::string& target) {
  TextMatcher matcher;
  matcher.target = target;
  const std::size_t length = target.size();
  if (length == 0) {
    matcher.seen = true;  // the empty text is in every text
    return matcher;
  }
  matcher.next.assign(length * byteValues, 0);
  auto at = [](std::size_t state, unsigned char byte) { return state * byteValues + byte; };
  auto byteOf = [&](std::size_t i) { return static_cast<unsigned char>(target[i]); };
  matcher.next[at(0, byteOf(0))] = 1;
  // fallback: the state reached by the matched prefix without its first byte
  std::size_t fallback = 0;
  // Each row starts as a copy of the fallback row, so a mismatch resumes at the longest prefix
  // still possible. For "OK", state 1 copies 'O' -> 1 from row 0 and adds 'K' -> 2; "OOK"
  // therefore matches.
  for (std::size_t state = 1; state < length; ++state) {
    for (std::uint32_t byte = 0; byte < byteValues; ++byte) {
      matcher.next[at(state, static_cast<unsigned char>(byte))] =
          matcher.next[at(fallback, static_cast<unsigned char>(byte))];
    }
    matcher.next[at(state, byteOf(state))] = static_cast<std::uint32_t>(state + 1);
    fallback = matcher.next[at(fallback, byteOf(state))];
  }
  return matcher;
}

bool feedText(TextMatcher& matcher, const std::string& text) {
  for (char c : text) feedByte(matcher, static_cast<unsigned char>(c));
  return matcher.seen;
}

bool targetSeen(const TextMatcher& matcher) { return matcher.seen; }

void forgetText(TextMatcher& matcher) {
  matcher.state = 0;
  matcher.seen = matcher.target.empty();
}

}  // namespace burolink
