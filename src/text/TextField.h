#pragma once
// Fixed-width text fields of the records: stored left-aligned, padded with
// blanks and cut at their width; bytes never assigned stay zero.
#include <cstddef>
#include <string>

namespace burolink {

template <std::size_t N>
void assignText(char (&field)[N], const std::string& value) {
  for (std::size_t i = 0; i < N; ++i) field[i] = i < value.size() ? value[i] : ' ';
}

// All N stored bytes, zero bytes and trailing blanks included.
template <std::size_t N>
std::string storedText(const char (&field)[N]) {
  return std::string(field, N);
}

}  // namespace burolink
