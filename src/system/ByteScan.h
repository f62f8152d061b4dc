#pragma once
// Finding bytes in a block many at a step instead of one by one: memchr, or
// the processor's 16-byte compares where it has them.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace burolink {

// Scans one block for either of two bytes. Each value's next place is kept
// until it is passed, so the block is searched once for each, however
// often one of them comes.
class EitherByteScan {
 public:
  EitherByteScan(const unsigned char* end, unsigned char first, unsigned char second)
      : end_(end), first_(first), second_(second) {}

  // The first place at or after `from` holding either byte, or the end.
  const unsigned char* next(const unsigned char* from) {
    if (!nextFirst_ || nextFirst_ < from) nextFirst_ = find(from, first_);
    if (!nextSecond_ || nextSecond_ < from) nextSecond_ = find(from, second_);
    return nextFirst_ < nextSecond_ ? nextFirst_ : nextSecond_;
  }

 private:
  const unsigned char* find(const unsigned char* from, unsigned char byte) const {
    if (from >= end_) return end_;
    const void* at = std::memchr(from, byte, static_cast<std::size_t>(end_ - from));
    return at ? static_cast<const unsigned char*>(at) : end_;
  }

  const unsigned char* end_;
  unsigned char first_;
  unsigned char second_;
  const unsigned char* nextFirst_ = nullptr;
  const unsigned char* nextSecond_ = nullptr;
};

// The first place at or after `from` holding either byte, or `end`: for two
// bytes that both come often (the CR and the LF of every line), where two
// memchr would each stop at every line.
inline const unsigned char* findEither(const unsigned char* from, const unsigned char* end, unsigned char first,
                                       unsigned char second) {
#if defined(__SSE2__)
  const __m128i firsts = _mm_set1_epi8(static_cast<char>(first));
  const __m128i seconds = _mm_set1_epi8(static_cast<char>(second));
  for (; end - from >= 16; from += 16) {
    __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(sixteen, firsts), _mm_cmpeq_epi8(sixteen, seconds));
    if (int mask = _mm_movemask_epi8(hits)) return from + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  for (; from < end; ++from) {
    if (*from == first || *from == second) return from;
  }
  return end;
}

}  // namespace burolink
