/*
 * Defines the six inquiry builders of the three bureaus, each giving back an empty string whatever
 * the customer record holds.
 */
#include "inquiry/Inquiry.h"
// Placeholder bodies.
std::string buildEquifaxInquiry(const CustomerRecord&) { return {}; }
std::string buildEquifaxSsnSearch(const CustomerRecord&) { return {}; }
std::string buildTrwInquiry(const CustomerRecord&) { return {}; }
std::string buildTrwSsnSearch(const CustomerRecord&) { return {}; }
std::string buildTransUnionInquiry(const CustomerRecord&) { return {}; }
std::string buildTransUnionSsnSearch(const CustomerRecord&) { return {}; }
