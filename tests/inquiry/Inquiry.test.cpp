/*
 * Pins the exact text of the inquiries for Equifax, TRW and Trans Union, down to separators and
 * closing control bytes. Each bureau's test hands a table of cases to one runner, which makes the
 * record, calls the builder and compares the whole string. The records start from the shared
 * sample applicant, from a joint or sparse variant of it, or from a zeroed record, and are then
 * changed in the fields under test. A last test fills the fields to their widths and fixes the
 * greatest lengths, the same bounds the inquiry fuzzer checks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "inquiry/Inquiry.h"
#include "support/SampleApplicant.h"
#include "text/TextField.h"

namespace burolink {

namespace {

// Closes the Equifax and Trans Union texts expected below. TRW inquiries carry CR LF after each
// line instead, and the TRW number search ends with neither.
const std::string dc3 = "\x13";
const std::string crlf = "\r\n";

// Sets name and number together. The builders treat the two apart, so cases that need just one of
// them clear or set it themselves.
CustomerRecord withSpouse() {
  CustomerRecord r = sampleApplicant();
  assignText(r.spouseName, "MARY");
  r.spouseSsn = 987654321;
  return r;
}

CustomerRecord sparse() {
  CustomerRecord r = sampleApplicant();
  assignText(r.middleInitial, "");
  assignText(r.suffix, "");
  // Zero stands for no number: the searches then give an empty text, the Equifax and TRW inquiries
  // print a single 0, and Trans Union leaves its number segment out.
  r.ssn = 0;
  // Equifax prints a birth date of 0 as 010150.
  r.birthDate = 0;
  // An empty street number is enough to drop the whole previous address, though its street, city
  // and state are still filled in.
  assignText(r.previousStreetNumber, "");
  return r;
}

// Every field at its full width, the numbers at nine and six digits: the
// longest inquiry each builder can make.
CustomerRecord fullWidth() {
  CustomerRecord r{};
  assignText(r.initials, "ABCDEF");
  assignText(r.sex, "M");
  assignText(r.firstName, "FFFFFFFFFFFFFFF");
  assignText(r.lastName, "LLLLLLLLLLLLLLL");
  assignText(r.middleInitial, "M");
  assignText(r.suffix, "SR");
  r.ssn = 999999999;
  r.spouseSsn = 888888888;
  assignText(r.spouseName, "SSSSSSSSSSSSSSS");
  assignText(r.spouseMiddleInitial, "K");
  r.birthDate = 123199;
  assignText(r.streetNumber, "123456");
  assignText(r.streetName, "NNNNNNNNNNNNNNN");
  assignText(r.streetType, "TTT");
  assignText(r.apartment, "AAAAA");
  assignText(r.city, "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC");
  assignText(r.state, "ST");
  assignText(r.zipCode, "12345");
  // One character shorter than the current street number, which is why the previous address takes
  // 73 characters of the Equifax text and the current one 74.
  assignText(r.previousStreetNumber, "12345");
  assignText(r.previousStreetName, "PPPPPPPPPPPPPPP");
  assignText(r.previousStreetType, "TTT");
  assignText(r.previousApartment, "BBBBB");
  assignText(r.previousCity, "DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD");
  assignText(r.previousState, "ST");
  assignText(r.previousZipCode, "54321");
  return r;
}

// The record is held as a function, not a value, so a case can name a shared maker such as
// sampleApplicant or change a field in a lambda, and gets a fresh record when it runs.
struct InquiryCase {
  const char* what;
  std::function<CustomerRecord()> record;
  std::function<std::string(const CustomerRecord&)> build;
  std::string expected;
};

// EXPECT lets the remaining cases run after a mismatch, and the case's own text names the one that
// failed.
void runCases(const std::vector<InquiryCase>& cases) {
  for (const InquiryCase& c : cases) EXPECT_EQ(c.build(c.record()), c.expected) << c.what;
}

// The spouse's name, not the number, turns N into J. A number of zero prints as a bare 0 in the
// inquiry, whereas shorter numbers are padded to nine digits.
TEST(EquifaxInquiry, ExamplesAndEdgeCases) {
  runCases({
      {"single applicant", sampleApplicant, buildEquifaxInquiry,
       "N-SAMPLE,JOHN,Q,JR,.C-123,MAIN,ST,ANYTOWN,CA,99999.I-S-123456789,B-012345."
       "F-55,OAK,AVE,OLDTOWN,CA,99998." + dc3},
      {"joint applicant", withSpouse, buildEquifaxInquiry,
       "J-SAMPLE,JOHN,Q,JR,MARY.C-123,MAIN,ST,ANYTOWN,CA,99999.I-S-123456789,SSO-987654321,"
       "B-012345.F-55,OAK,AVE,OLDTOWN,CA,99998." + dc3},
      {"ssn search", sampleApplicant, buildEquifaxSsnSearch, "DTEC-123-45-6789." + dc3},
      {"sparse applicant", sparse, buildEquifaxInquiry,
       "N-SAMPLE,JOHN,,,.C-123,MAIN,ST,ANYTOWN,CA,99999.I-S-0,B-010150." + dc3},
      {"search without a number", sparse, buildEquifaxSsnSearch, ""},
      {"empty record", [] { return CustomerRecord{}; }, buildEquifaxInquiry,
       "N-,,,,.C-,,,,,.I-S-0,B-010150." + dc3},
      {"spouse number without spouse name",
       [] {
         // Without a name the text is the same as for a single applicant: the spouse's number
         // alone adds no SSO segment.
         CustomerRecord r = sampleApplicant();
         r.spouseSsn = 987654321;
         return r;
       },
       buildEquifaxInquiry,
       "N-SAMPLE,JOHN,Q,JR,.C-123,MAIN,ST,ANYTOWN,CA,99999.I-S-123456789,B-012345."
       "F-55,OAK,AVE,OLDTOWN,CA,99998." + dc3},
      {"spouse name without spouse number",
       [] {
         // The name alone keeps the joint form J, but SSO is left out instead of being sent as 0.
         CustomerRecord r = withSpouse();
         r.spouseSsn = 0;
         return r;
       },
       buildEquifaxInquiry,
       "J-SAMPLE,JOHN,Q,JR,MARY.C-123,MAIN,ST,ANYTOWN,CA,99999.I-S-123456789,B-012345."
       "F-55,OAK,AVE,OLDTOWN,CA,99998." + dc3},
      {"previous address without street number",
       [] {
         CustomerRecord r = sampleApplicant();
         assignText(r.previousStreetNumber, "");
         return r;
       },
       buildEquifaxInquiry,
       "N-SAMPLE,JOHN,Q,JR,.C-123,MAIN,ST,ANYTOWN,CA,99999.I-S-123456789,B-012345." + dc3},
      {"eight-digit ssn and inner blanks",
       [] {
         // Both numbers lost their leading zero as integers: 12345678 must come out as 012345678
         // and 12345 as 012345. The blank inside OLD MILL stays.
         CustomerRecord r = sparse();
         r.ssn = 12345678;
         r.birthDate = 12345;
         assignText(r.streetName, "OLD MILL");
         return r;
       },
       buildEquifaxInquiry,
       "N-SAMPLE,JOHN,,,.C-123,OLD MILL,ST,ANYTOWN,CA,99999.I-S-012345678,B-012345." + dc3},
      {"search with eight-digit ssn",
       [] {
         CustomerRecord r{};
         r.ssn = 12345678;
         return r;
       },
       buildEquifaxSsnSearch, "DTEC-012-34-5678." + dc3},
      {"search with the number 1",
       [] {
         // The search treats 1 like 0 and gives no text.
         CustomerRecord r{};
         r.ssn = 1;
         return r;
       },
       buildEquifaxSsnSearch, ""},
  });
}

// TRW separates with blanks, which stay when a part is empty: three blanks and a 0 after JOHN mean
// no initial, no suffix and no number. A joint inquiry is marked at the very end, by ,JOINT after
// the last line end.
TEST(TrwInquiry, ExamplesAndEdgeCases) {
  runCases({
      {"single applicant", sampleApplicant, buildTrwInquiry,
       "SAMPLE,JOHN Q JR 123456789;" + crlf + "CA-123 MAIN ST/ANYTOWN CA 99999;" + crlf +
           "PA-55 OAK AVE/OLDTOWN CA 99998;" + crlf},
      {"joint applicant", withSpouse, buildTrwInquiry,
       "SAMPLE,JOHN Q JR 123456789;" + crlf + "MARY  987654321;" + crlf +
           "CA-123 MAIN ST/ANYTOWN CA 99999;" + crlf + "PA-55 OAK AVE/OLDTOWN CA 99998;" + crlf +
           ",JOINT"},
      {"ssn search", sampleApplicant, buildTrwSsnSearch, "9-123456789,L-SSN"},
      {"no middle initial, suffix, number or previous address", sparse, buildTrwInquiry,
       "SAMPLE,JOHN   0;" + crlf + "CA-123 MAIN ST/ANYTOWN CA 99999;" + crlf},
      {"search without a number", sparse, buildTrwSsnSearch, ""},
      {"spouse name without spouse number",
       [] {
         // Where Equifax leaves the missing number out, TRW still writes the spouse's line, with 0
         // in its place.
         CustomerRecord r = withSpouse();
         r.spouseSsn = 0;
         return r;
       },
       buildTrwInquiry,
       "SAMPLE,JOHN Q JR 123456789;" + crlf + "MARY  0;" + crlf +
           "CA-123 MAIN ST/ANYTOWN CA 99999;" + crlf + "PA-55 OAK AVE/OLDTOWN CA 99998;" + crlf +
           ",JOINT"},
      {"spouse number without spouse name",
       [] {
         CustomerRecord r = sampleApplicant();
         r.spouseSsn = 987654321;
         return r;
       },
       buildTrwInquiry,
       "SAMPLE,JOHN Q JR 123456789;" + crlf + "CA-123 MAIN ST/ANYTOWN CA 99999;" + crlf +
           "PA-55 OAK AVE/OLDTOWN CA 99998;" + crlf},
      {"empty record", [] { return CustomerRecord{}; }, buildTrwInquiry,
       ",   0;" + crlf + "CA-  /  ;" + crlf},
      {"previous address without street number",
       [] {
         CustomerRecord r = sampleApplicant();
         assignText(r.previousStreetNumber, "");
         return r;
       },
       buildTrwInquiry,
       "SAMPLE,JOHN Q JR 123456789;" + crlf + "CA-123 MAIN ST/ANYTOWN CA 99999;" + crlf},
  });
}

// The star after the current address is there even with nothing following it, and a previous
// address brings a star of its own. The number segment begins with 5 and closes with two stars, so
// without numbers the text ends in a single star.
TEST(TransUnionInquiry, ExamplesAndEdgeCases) {
  runCases({
      {"single applicant", sampleApplicant, buildTransUnionInquiry,
       "I SAMPLE,JOHN,Q,JR,* 123,MAIN,ST,ANYTOWN,CA,99999,4B*55,OAK,AVE,OLDTOWN,CA,99998,"
       "*5 123456789**" + dc3},
      {"joint applicant", withSpouse, buildTransUnionInquiry,
       "A SAMPLE,JOHN,Q,JR,MARY* 123,MAIN,ST,ANYTOWN,CA,99999,4B*55,OAK,AVE,OLDTOWN,CA,99998,"
       "*5 123456789,987654321**" + dc3},
      {"ssn search", sampleApplicant, buildTransUnionSsnSearch, "TRCE 123-45-6789" + dc3},
      {"empty record", [] { return CustomerRecord{}; }, buildTransUnionInquiry,
       "I ,,,,* ,,,,,,*" + dc3},
      {"only the spouse's number",
       [] {
         CustomerRecord r{};
         r.spouseSsn = 987654321;
         return r;
       },
       buildTransUnionInquiry, "I ,,,,* ,,,,,,*5 987654321**" + dc3},
      {"one-character previous street number",
       [] {
         // One character counts as no previous address here: 7 drops OAK AVE and the rest.
         CustomerRecord r = sampleApplicant();
         assignText(r.previousStreetNumber, "7");
         return r;
       },
       buildTransUnionInquiry,
       "I SAMPLE,JOHN,Q,JR,* 123,MAIN,ST,ANYTOWN,CA,99999,4B*5 123456789**" + dc3},
      {"no apartment",
       [] {
         // An empty apartment leaves its comma behind, so the star follows the zip code's comma at
         // once.
         CustomerRecord r = sampleApplicant();
         assignText(r.apartment, "");
         assignText(r.previousStreetNumber, "");
         return r;
       },
       buildTransUnionInquiry,
       "I SAMPLE,JOHN,Q,JR,* 123,MAIN,ST,ANYTOWN,CA,99999,*5 123456789**" + dc3},
      {"search without a number", sparse, buildTransUnionSsnSearch, ""},
      {"no number at all", sparse, buildTransUnionInquiry,
       "I SAMPLE,JOHN,,,* 123,MAIN,ST,ANYTOWN,CA,99999,4B*" + dc3},
  });
}

// Exact sizes, not upper bounds, so a segment that goes missing shows up as well as one that
// grows.
TEST(Inquiry, LongestInquiriesStayWithinTheirLimits) {
  CustomerRecord full = fullWidth();
  // Adds up as 55 for the names, 74 for the address, 37 for numbers and birth date, 73 for the
  // previous address and 1 for the closing byte.
  EXPECT_EQ(buildEquifaxInquiry(full).size(), 240u);
  EXPECT_EQ(buildTrwInquiry(full).size(), 237u);
  // Here the apartments count too, five characters each: 56 up to the current address, 77 and 76
  // for the two addresses, 25 for stars and numbers, 1 for the closing byte.
  EXPECT_EQ(buildTransUnionInquiry(full).size(), 235u);
  // The full-width record really exercises every optional segment.
  EXPECT_NE(buildEquifaxInquiry(full).find("SSO-888888888,"), std::string::npos);
  EXPECT_NE(buildTrwInquiry(full).find(",JOINT"), std::string::npos);
  EXPECT_NE(buildTransUnionInquiry(full).find("5 999999999,888888888**"), std::string::npos);
}

}  // namespace

}  // namespace burolink
