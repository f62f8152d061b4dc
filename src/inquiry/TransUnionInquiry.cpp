#include "customer/CustomerTexts.h"
#include "inquiry/Inquiry.h"
#include "system/Ascii.h"

namespace burolink {

namespace {

bool isJoint(const CustomerRecord& r) { return !fieldText(r.spouseName).empty(); }

std::string nameSegment(const CustomerRecord& r) {
  // The spouse's name decides both the opening letter and the last field: a single John Q Doe
  // gives "I DOE,JOHN,Q,,* ", with the commas of the empty fields kept.
  bool joint = isJoint(r);
  return std::string(joint ? "A " : "I ") + fieldText(r.lastName) + "," + fieldText(r.firstName) +
         "," + fieldText(r.middleInitial) + "," + fieldText(r.suffix) + "," +
         (joint ? fieldText(r.spouseName) : std::string()) + "* ";
}

std::string currentAddressSegment(const CustomerRecord& r) {
  return fieldText(r.streetNumber) + "," + fieldText(r.streetName) + "," +
         fieldText(r.streetType) + "," + fieldText(r.city) + "," + fieldText(r.state) + "," +
         fieldText(r.zipCode) + "," + fieldText(r.apartment) + "*";
}

// Trans Union takes a previous address only with a street number of two or
// more characters.
std::string previousAddressSegment(const CustomerRecord& r) {
  if (fieldText(r.previousStreetNumber).size() < 2) return {};
  return fieldText(r.previousStreetNumber) + "," + fieldText(r.previousStreetName) + "," +
         fieldText(r.previousStreetType) + "," + fieldText(r.previousCity) + "," +
         fieldText(r.previousState) + "," + fieldText(r.previousZipCode) + "," +
         fieldText(r.previousApartment) + "*";
}

std::string numberSegment(const CustomerRecord& r) {
  std::string own = ssnText(r);
  std::string spouse = spouseSsnText(r);
  bool hasOwn = own.size() == 9;
  bool hasSpouse = spouse.size() == 9;
  // Two whole numbers give "5 " + own + "," + spouse + "**". A lone one takes the first place
  // whether it is the applicant's or the spouse's, and a number of another length is dropped as if
  // none were there. Unlike the name segment, this doesn't look at the spouse's name.
  if (hasOwn && hasSpouse) return "5 " + own + "," + spouse + "**";
  if (hasOwn) return "5 " + own + "**";
  if (hasSpouse) return "5 " + spouse + "**";
  return {};
}

}  // namespace

std::string buildTransUnionInquiry(const CustomerRecord& record) {
  return nameSegment(record) + currentAddressSegment(record) + previousAddressSegment(record) +
         numberSegment(record) + ascii::dc3;
}

std::string buildTransUnionSsnSearch(const CustomerRecord& record) {
  std::string ssn = ssnText(record);
  if (ssn.size() != 9) return {};
  return "TRCE " + dashedSsn(ssn) + ascii::dc3;
}

}  // namespace burolink
