/*
 * Checks how customer numbers and fixed-width fields turn into text, for display and for
 * inquiries. One table pairs each expected string with a deferred call, and a single loop runs the
 * calls and compares. Two helpers build the inputs: a record with just its three numbers set, and
 * a char array filled the way a stored field would be.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "customer/CustomerTexts.h"

namespace burolink {

namespace {

CustomerRecord withNumbers(std::int32_t ssn, std::int32_t spouseSsn, std::int32_t birthDate) {
  // Value-initialised, so members not set below hold no indeterminate values.
  CustomerRecord r{};
  r.ssn = ssn;
  r.spouseSsn = spouseSsn;
  r.birthDate = birthDate;
  return r;
}

template <std::size_t N>
std::string fieldOf(const std::string& stored) {
  // Exactly N bytes with no room added for a terminator: "CA" in a field of 2 leaves no NUL, while
  // "" leaves all zeros.
  char field[N];
  std::memset(field, 0, N);
  // The smaller length keeps a long text from overrunning the field and a short one from being
  // read past its end.
  std::memcpy(field, stored.data(), std::min(N, stored.size()));
  return fieldText(field);
}

struct TextCase {
  const char* what;
  // Each lambda has its own type; std::function lets them share one array.
  std::function<std::string()> compute;
  std::string expected;
};

TEST(CustomerTexts, DisplayAndInquiryTexts) {
  // Rows sit on both sides of each limit: 123456 displays as zeros but 1234567 is padded to
  // 001-23-4567, and an SSN of 1 stays "1" while 2 becomes nine digits. The NUL row passes a
  // length of 6, since a plain literal would end at "AB" before reaching the field.
  const TextCase cases[] = {
      {"ssn display of none", [] { return ssnForDisplay(0); }, "000-00-0000"},
      {"ssn display below 7 digits", [] { return ssnForDisplay(123456); }, "000-00-0000"},
      {"ssn display of 7 digits", [] { return ssnForDisplay(1234567); }, "001-23-4567"},
      {"ssn display of 8 digits", [] { return ssnForDisplay(12345678); }, "012-34-5678"},
      {"ssn display of 9 digits", [] { return ssnForDisplay(987654321); }, "987-65-4321"},
      {"date display of none", [] { return birthDateForDisplay(0); }, "00/00/00"},
      {"date display of 4 digits", [] { return birthDateForDisplay(1231); }, "00/00/00"},
      {"date display of 5 digits", [] { return birthDateForDisplay(12345); }, "01/23/45"},
      {"date display of 6 digits", [] { return birthDateForDisplay(123199); }, "12/31/99"},
      {"digits of 0", [] { return numberDigits(0); }, "0"},
      {"digits of 1002", [] { return numberDigits(1002); }, "1002"},
      {"digits have no sign", [] { return numberDigits(-42); }, "42"},
      {"digits of the largest", [] { return numberDigits(2147483647); }, "2147483647"},
      {"ssn text of 0", [] { return ssnText(withNumbers(0, 0, 0)); }, "0"},
      {"ssn text of 1", [] { return ssnText(withNumbers(1, 0, 0)); }, "1"},
      {"ssn text of 2", [] { return ssnText(withNumbers(2, 0, 0)); }, "000000002"},
      {"ssn text of 8 digits", [] { return ssnText(withNumbers(12345678, 0, 0)); }, "012345678"},
      {"ssn text of 9 digits", [] { return ssnText(withNumbers(123456789, 0, 0)); }, "123456789"},
      {"spouse ssn text is the spouse's", [] { return spouseSsnText(withNumbers(5, 98765, 0)); },
       "000098765"},
      {"spouse ssn text of 0", [] { return spouseSsnText(withNumbers(123456789, 0, 0)); }, "0"},
      {"date text of 5 digits", [] { return birthDateText(withNumbers(0, 0, 10150)); }, "010150"},
      {"date text of 6 digits", [] { return birthDateText(withNumbers(0, 0, 123199)); }, "123199"},
      {"date text of none", [] { return birthDateText(withNumbers(0, 0, 0)); }, "0"},
      {"dashed ssn", [] { return dashedSsn("123456789"); }, "123-45-6789"},
      {"field text of a cleared field", [] { return fieldOf<15>(""); }, ""},
      {"field text drops trailing blanks", [] { return fieldOf<15>("SMITH          "); }, "SMITH"},
      {"field text keeps inner blanks", [] { return fieldOf<15>("OLD MILL       "); }, "OLD MILL"},
      {"field text drops leading blanks", [] { return fieldOf<6>("  12  "); }, "12"},
      {"field text stops at a NUL", [] { return fieldOf<6>(std::string("AB\0CD ", 6)); }, "AB"},
      {"field text of a full field", [] { return fieldOf<2>("CA"); }, "CA"},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch, so the label is what identifies the
  // failing one.
  for (const TextCase& c : cases) EXPECT_EQ(c.compute(), c.expected) << c.what;
}

}  // namespace

}  // namespace burolink
