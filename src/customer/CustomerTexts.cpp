#include "customer/CustomerTexts.h"
// Placeholder bodies.
std::string ssnForDisplay(std::int32_t) { return "000-00-0000"; }
std::string birthDateForDisplay(std::int32_t) { return "00/00/00"; }
std::string numberDigits(std::int32_t number) { return std::to_string(number); }
std::string ssnText(const CustomerRecord&) { return "0"; }
std::string spouseSsnText(const CustomerRecord&) { return "0"; }
std::string birthDateText(const CustomerRecord&) { return "0"; }
std::string dashedSsn(const std::string& digits) { return digits; }
std::string fieldTextOf(const char* field, std::size_t width) { return std::string(field, width); }
