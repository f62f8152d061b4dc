/*
 * Builds the TRW inquiry as lines that each end in a semicolon, CR and LF: name with number,
 * spouse if there is one, current address, and previous address if it has a street number. No DC3
 * is added here, unlike the texts of the other two bureaus. The search by number alone is a single
 * piece of text without a line end.
 */
#include "customer/CustomerTexts.h"
#include "inquiry/Inquiry.h"

namespace burolink {

namespace {

const std::string lineEnd = ";\r\n";

bool isJoint(const CustomerRecord& r) { return !fieldText(r.spouseName).empty(); }

std::string nameLine(const CustomerRecord& r) {
  // Empty fields keep their blanks, so a missing initial and suffix leave three blanks before the
  // number.
  return fieldText(r.lastName) + "," + fieldText(r.firstName) + " " + fieldText(r.middleInitial) +
         " " + fieldText(r.suffix) + " " + ssnText(r) + lineEnd;
}

std::string spouseLine(const CustomerRecord& r) {
  return fieldText(r.spouseName) + "  " + spouseSsnText(r) + lineEnd;
}

std::string currentAddressLine(const CustomerRecord& r) {
  return "CA-" + fieldText(r.streetNumber) + " " + fieldText(r.streetName) + " " +
         fieldText(r.streetType) + "/" + fieldText(r.city) + " " + fieldText(r.state) + " " +
         fieldText(r.zipCode) + lineEnd;
}

std::string previousAddressLine(const CustomerRecord& r) {
  if (fieldText(r.previousStreetNumber).empty()) return {};
  return "PA-" + fieldText(r.previousStreetNumber) + " " + fieldText(r.previousStreetName) + " " +
         fieldText(r.previousStreetType) + "/" + fieldText(r.previousCity) + " " +
         fieldText(r.previousState) + " " + fieldText(r.previousZipCode) + lineEnd;
}

}  // namespace

std::string buildTrwInquiry(const CustomerRecord& record) {
  bool joint = isJoint(record);
  std::string body = nameLine(record);
  if (joint) body += spouseLine(record);
  body += currentAddressLine(record) + previousAddressLine(record);
  // The joint mark comes after the last address line's end and has no line end of its own:
  // "...;\r\n,JOINT".
  if (joint) body += ",JOINT";
  return body;
}

std::string buildTrwSsnSearch(const CustomerRecord& record) {
  std::string ssn = ssnText(record);
  if (ssn.size() != 9) return {};
  return "9-" + ssn + ",L-SSN";
}

}  // namespace burolink
