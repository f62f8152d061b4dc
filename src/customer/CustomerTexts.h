#pragma once
// The display and inquiry texts that the form and the builders share.
#include <cstddef>
#include <cstdint>
#include <string>

#include "customer/CustomerRecord.h"

namespace burolink {

std::string ssnForDisplay(std::int32_t number);        // 11 characters
std::string birthDateForDisplay(std::int32_t number);  // 8 characters
std::string numberDigits(std::int32_t number);
std::string ssnText(const CustomerRecord& record);
std::string spouseSsnText(const CustomerRecord& record);
std::string birthDateText(const CustomerRecord& record);
std::string dashedSsn(const std::string& digits);
std::string fieldTextOf(const char* field, std::size_t width);

template <std::size_t N>
std::string fieldText(const char (&field)[N]) {
  return fieldTextOf(field, N);
}

}  // namespace burolink
