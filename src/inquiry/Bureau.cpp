/*
 * Keeps the spellings of each bureau in one table that both lookups scan from the top: one goes
 * from the enum to the display name, the other from typed text back to the enum. A bureau without
 * a row gets an empty name and can't be found by text.
 */
#include "inquiry/Bureau.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace burolink {

namespace {

struct BureauNames {
  Bureau bureau;
  const char* name;  // the display name
  const char* word;
  const char* abbreviation;
};

constexpr BureauNames names[] = {
    {Bureau::equifax, "Equifax", "equifax", "eq"},
    {Bureau::transUnion, "Trans Union", "transunion", "tu"},
    {Bureau::trw, "TRW", "trw", "trw"},
};

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  auto same = [](char x, char y) {
    // toupper is undefined for negative values, so each char passes through unsigned char first.
    return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
  };
  // The sizes go first: this form of std::equal would read past a shorter b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same);
}

}  // namespace

const char* bureauName(Bureau bureau) {
  for (const BureauNames& n : names) {
    if (n.bureau == bureau) return n.name;
  }
  return "";
}

std::optional<Bureau> bureauFromName(const std::string& name) {
  for (const BureauNames& n : names) {
    for (const char* form : {n.name, n.word, n.abbreviation}) {
      if (sameIgnoringCase(name, form)) return n.bureau;
    }
  }
  return std::nullopt;
}

}  // namespace burolink
