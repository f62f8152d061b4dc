#include "modem/TextMatcher.h"

#include <cstring>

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

std::size_t feedUntilSeen(TextMatcher& matcher, const unsigned char* bytes, std::size_t count) {
  if (matcher.seen) return count > 0 ? 1 : 0;  // the first byte finds it seen
  const auto first = static_cast<unsigned char>(matcher.target[0]);
  const std::uint32_t length = static_cast<std::uint32_t>(matcher.target.size());
  const std::uint32_t* next = matcher.next.data();
  std::uint32_t state = matcher.state;
  std::size_t i = 0;
  while (i < count) {
    if (state == 0) {
      // Nothing matched: only the first byte can start a match.
      const void* at = std::memchr(bytes + i, first, count - i);
      if (!at) {
        i = count;
        break;
      }
      i = static_cast<std::size_t>(static_cast<const unsigned char*>(at) - bytes);
    }
    state = next[state * 256 + bytes[i++]];
    if (state == length) {
      matcher.seen = true;
      break;
    }
  }
  matcher.state = state;
  return i;
}

bool feedText(TextMatcher& matcher, const std::string& text) {
  feedUntilSeen(matcher, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return matcher.seen;
}

bool targetSeen(const TextMatcher& matcher) { return matcher.seen; }

void forgetText(TextMatcher& matcher) {
  matcher.state = 0;
  matcher.seen = matcher.target.empty();
}

}  // namespace burolink
