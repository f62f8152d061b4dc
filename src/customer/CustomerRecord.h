#pragma once
// The applicant of the run. It lives in memory only; the empty record is all
// zero bytes.
#include <cstdint>

namespace burolink {

struct CustomerRecord {
  char initials[6];
  char sex[1];
  char firstName[15];
  char lastName[15];
  char middleInitial[1];
  char suffix[2];
  std::int32_t ssn;
  std::int32_t spouseSsn;
  char spouseName[15];
  char spouseMiddleInitial[1];
  std::int32_t birthDate;
  char streetNumber[6];
  char streetName[15];
  char streetType[3];
  char apartment[5];
  char city[35];
  char state[2];
  char zipCode[5];
  char previousStreetNumber[5];
  char previousStreetName[15];
  char previousStreetType[3];
  char previousApartment[5];
  char previousCity[35];
  char previousState[2];
  char previousZipCode[5];
};

}  // namespace burolink
