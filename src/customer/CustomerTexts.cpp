#include "customer/CustomerTexts.h"

#include <cstdint>

#include "text/TextHelpers.h"

namespace burolink {

namespace {

// The leading zeros a stored number lost, back to the width the screen shows.
std::string padLeft(const std::string& digits, std::size_t width) {
  return digits.size() >= width ? digits : std::string(width - digits.size(), '0') + digits;
}

// substr throws when the start lies past the end; too few digits give an empty part instead.
std::string safePart(const std::string& text, std::size_t from, std::size_t count) {
  return from < text.size() ? text.substr(from, count) : std::string();
}

}  // namespace

std::string numberDigits(std::int32_t number) {
  // Widened before the negation, because the lowest 32-bit value has no positive counterpart in 32
  // bits.
  std::int64_t magnitude = number < 0 ? -static_cast<std::int64_t>(number) : number;
  return std::to_string(magnitude);
}

std::string dashedSsn(const std::string& digits) {
  return safePart(digits, 0, 3) + "-" + safePart(digits, 3, 2) + "-" + safePart(digits, 5, 4);
}

std::string ssnForDisplay(std::int32_t number) {
  std::string d = numberDigits(number);
  // 12345678 shows as 012-34-5678, but 123456 shows as 000-00-0000.
  if (d.size() < 7) d = "000000000";
  d = padLeft(d, 9);
  return dashedSsn(d);
}

std::string birthDateForDisplay(std::int32_t number) {
  std::string d = numberDigits(number);
  // 10203 shows as 01/02/03; four digits or fewer show as 00/00/00.
  if (d.size() < 5) d = "000000";
  d = padLeft(d, 6);
  return safePart(d, 0, 2) + "/" + safePart(d, 2, 2) + "/" + safePart(d, 4, 2);
}

std::string ssnText(const CustomerRecord& record) { return padZeros9(numberDigits(record.ssn)); }

std::string spouseSsnText(const CustomerRecord& record) {
  return padZeros9(numberDigits(record.spouseSsn));
}

std::string birthDateText(const CustomerRecord& record) {
  return padZeros6(numberDigits(record.birthDate));
}

std::string fieldTextOf(const char* field, std::size_t width) {
  return trimField(std::string(field, width));
}

}  // namespace burolink
