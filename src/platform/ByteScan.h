#pragma once
// Finding the next of two byte values in a block with memchr, which looks
// at many bytes a step, instead of testing the bytes one by one.
#include <cstring>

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

}  // namespace burolink
