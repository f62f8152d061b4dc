#include "customer/CustomerTexts.h"
#include "inquiry/Inquiry.h"
#include "system/Ascii.h"

namespace burolink {

namespace {

bool isJoint(const CustomerRecord& r) { return !fieldText(r.spouseName).empty(); }

std::string nameSegment(const CustomerRecord& r) {
  // The commas stay when a field is empty, so positions hold: a single John Q Doe gives
  // "N-DOE,JOHN,Q,,.".
  bool joint = isJoint(r);
  return std::string(joint ? "J-" : "N-") + fieldText(r.lastName) + "," + fieldText(r.firstName) +
         "," + fieldText(r.middleInitial) + "," + fieldText(r.suffix) + "," +
         (joint ? fieldText(r.spouseName) : std::string()) + ".";
}

std::string currentAddressSegment(const CustomerRecord& r) {
  return "C-" + fieldText(r.streetNumber) + "," + fieldText(r.streetName) + "," +
         fieldText(r.streetType) + "," + fieldText(r.city) + "," + fieldText(r.state) + "," +
         fieldText(r.zipCode) + ".";
}

std::string spouseNumberSegment(const CustomerRecord& r) {
  std::string spouse = spouseSsnText(r);
  // A spouse's number needs a spouse's name too, and counts only at nine characters.
  if (!isJoint(r) || spouse.size() != 9) return {};
  return "SSO-" + spouse + ",";
}

// Equifax wants a birth date in every inquiry; 01/01/50 stands in for none.
std::string birthSegment(const CustomerRecord& r) {
  std::string date = birthDateText(r);
  if (date == "0") date = "010150";
  return "B-" + date + ".";
}

std::string previousAddressSegment(const CustomerRecord& r) {
  if (fieldText(r.previousStreetNumber).empty()) return {};
  return "F-" + fieldText(r.previousStreetNumber) + "," + fieldText(r.previousStreetName) + "," +
         fieldText(r.previousStreetType) + "," + fieldText(r.previousCity) + "," +
         fieldText(r.previousState) + "," + fieldText(r.previousZipCode) + ".";
}

}  // namespace

std::string buildEquifaxInquiry(const CustomerRecord& record) {
  return nameSegment(record) + currentAddressSegment(record) + "I-S-" + ssnText(record) + "," +
         spouseNumberSegment(record) + birthSegment(record) + previousAddressSegment(record) +
         ascii::dc3;
}

std::string buildEquifaxSsnSearch(const CustomerRecord& record) {
  std::string ssn = ssnText(record);
  // Without a nine-character number the result is wholly empty, with no DC3 either.
  if (ssn.size() != 9) return {};
  return "DTEC-" + dashedSsn(ssn) + "." + ascii::dc3;
}

}  // namespace burolink
