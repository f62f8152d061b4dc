#pragma once
// Pure functions from the applicant record to each bureau's inquiry text.
#include <string>

#include "customer/CustomerRecord.h"

namespace burolink {

std::string buildEquifaxInquiry(const CustomerRecord& record);
std::string buildEquifaxSsnSearch(const CustomerRecord& record);
std::string buildTrwInquiry(const CustomerRecord& record);
std::string buildTrwSsnSearch(const CustomerRecord& record);
std::string buildTransUnionInquiry(const CustomerRecord& record);
std::string buildTransUnionSsnSearch(const CustomerRecord& record);

}  // namespace burolink
