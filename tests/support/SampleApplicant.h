#pragma once
// The invented applicant of the worked inquiry examples: JOHN Q SAMPLE JR,
// 123-45-6789, born 01/23/45, 123 MAIN ST #4B, ANYTOWN CA 99999, before that
// 55 OAK AVE, OLDTOWN CA 99998; no spouse; operator initials JD.
#include "customer/CustomerRecord.h"
#include "text/TextField.h"

namespace burolink {

inline CustomerRecord sampleApplicant() {
  CustomerRecord r{};
  assignText(r.initials, "JD");
  assignText(r.firstName, "JOHN");
  assignText(r.middleInitial, "Q");
  assignText(r.lastName, "SAMPLE");
  assignText(r.suffix, "JR");
  r.ssn = 123456789;
  r.birthDate = 12345;
  assignText(r.streetNumber, "123");
  assignText(r.streetName, "MAIN");
  assignText(r.streetType, "ST");
  assignText(r.apartment, "4B");
  assignText(r.city, "ANYTOWN");
  assignText(r.state, "CA");
  assignText(r.zipCode, "99999");
  assignText(r.previousStreetNumber, "55");
  assignText(r.previousStreetName, "OAK");
  assignText(r.previousStreetType, "AVE");
  assignText(r.previousCity, "OLDTOWN");
  assignText(r.previousState, "CA");
  assignText(r.previousZipCode, "99998");
  return r;
}

}  // namespace burolink
