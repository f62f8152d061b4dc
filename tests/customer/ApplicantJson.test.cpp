// The applicant of `burolink pull`, read from JSON, is the record the form
// makes of the same values typed into it; what the form could not hold is
// refused with the field's name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "customer/ApplicantJson.h"
#include "customer/CustomerFields.h"
#include "customer/CustomerForm.h"
#include "support/TestPlatform.h"
#include "support/TypedApplicant.h"
#include "text/TextHelpers.h"

namespace burolink {

namespace {

// One applicant that goes two ways: typed into the form and written as JSON. A case holds no
// expected record, because the form's own result is the expectation, so a change in how the form
// treats a value fails here until the JSON reader follows it.
struct TypedCase {
  const char* name;
  ApplicantValues values;
};

// The values must fit the form, since both ways have to succeed. A short number fills its field
// from the left: ssn 12345 typed over nine zeros becomes 123450000, not 12345, and the date 0123
// becomes 012300, so the reader has to fill up on the right.
const std::vector<TypedCase> typedCases = {
    {"the sample, numbers with their dashes and slashes",
     {{"firstName", "John"}, {"middleInitial", "q"}, {"lastName", "Sample"}, {"suffix", "Jr"},
      {"ssn", "123-45-6789"}, {"birthDate", "01/23/45"}, {"sex", "m"}, {"streetNumber", "123"},
      {"streetName", "Main"}, {"streetType", "St"}, {"apartment", "4B"}, {"city", "Anytown"},
      {"state", "ca"}, {"zipCode", "99999"}}},
    {"apostrophes, hyphens and a period, dropped as the form drops them",
     {{"firstName", "Mary-Ann"}, {"lastName", "O'Brien-Smith"}, {"streetName", "St. John's"},
      {"city", "Wilkes-Barre"}}},
    {"a spouse and a previous address",
     {{"lastName", "DOE"}, {"firstName", "JANE"}, {"spouseName", "RICHARD"},
      {"spouseMiddleInitial", "R"}, {"spouseSsn", "987654321"}, {"previousStreetNumber", "55"},
      {"previousStreetName", "OAK"}, {"previousStreetType", "AVE"}, {"previousApartment", "12"},
      {"previousCity", "OLDTOWN"}, {"previousState", "CA"}, {"previousZipCode", "99998"}}},
    {"numbers shorter than their fields, typed over the form's zeros",
     {{"lastName", "SHORT"}, {"ssn", "12345"}, {"birthDate", "0123"}}},
    {"almost nothing", {{"lastName", "X"}}},
    {"blanks around values, and every field at its full width",
     {{"firstName", " ABCDEFGHIJKLM "}, {"lastName", "ABCDEFGHIJKLMNO"},
      {"city", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678"}, {"streetNumber", "123456"}}},
};

// Each field as the inquiry builders read it.
std::vector<std::string> fieldsRead(const CustomerRecord& record) {
  // One flat list of texts lets a single comparison cover the whole record. Trimming keeps the
  // unused end of a field out of it.
  std::vector<std::string> read;
  for (const CustomerField& field : formFields()) read.push_back(trimField(fieldShown(record, field)));
  // The initials are added by hand because the form has no slot for them.
  read.push_back(trimField(fieldShown(record, initialsField())));
  // The numbers are also compared as the integers stored, with slashes between them so that digits
  // cannot run together: 12/3/0 and 1/23/0 stay different.
  read.push_back(std::to_string(record.ssn) + "/" + std::to_string(record.spouseSsn) + "/" +
                 std::to_string(record.birthDate));
  return read;
}

}  // namespace

TEST(ApplicantJson, IsTheRecordTheFormMakesOfTheSameValuesTyped) {
  for (const TypedCase& c : typedCases) {
    TestPlatform t;
    CustomerRecord typed{};
    typeIntoForm(t.keys, c.values);
    int exitKey = 0;
    runCustomerForm(t.app, typed, exitKey);
    // Keys left over would mean the form ended before all values were in, and the comparison below
    // would be with a half-filled record. ASSERT ends the whole test, so later cases do not run.
    ASSERT_TRUE(t.keys.empty()) << c.name;

    CustomerRecord read{};
    std::string problem;
    ASSERT_TRUE(readApplicant(applicantJson(c.values), read, problem)) << c.name << ": " << problem;
    EXPECT_EQ(fieldsRead(read), fieldsRead(typed)) << c.name;
  }
}

TEST(ApplicantJson, ReadsTheInitialsAndLeavesMissingFieldsEmpty) {
  CustomerRecord record{};
  std::string problem;
  // A null is taken like a missing field, while a bare JSON number for ssn is refused in the test
  // below.
  ASSERT_TRUE(readApplicant(R"({"initials": "jd", "lastName": "O'Neil", "ssn": null})", record, problem))
      << problem;
  EXPECT_EQ(trimField(fieldShown(record, initialsField())), "JD");
  EXPECT_EQ(trimField(fieldShown(record, *fieldNamed("lastName"))), "ONEIL");
  EXPECT_EQ(trimField(fieldShown(record, *fieldNamed("city"))), "");
  EXPECT_EQ(record.ssn, 0);
  // Blanks around a text are not typed; the form would drop them anyway.
  ASSERT_TRUE(readApplicant(R"({"lastName": "   ABCDEFGHIJKLMNO   "})", record, problem)) << problem;
  // Three blanks, fifteen letters and three blanks make 21 characters and still fit, so the width
  // of 15 is measured after trimming. The record is reused, so the new name also has to replace
  // ONEIL.
  EXPECT_EQ(trimField(fieldShown(record, *fieldNamed("lastName"))), "ABCDEFGHIJKLMNO");
}

TEST(ApplicantJson, RefusesWhatTheFormCouldNotHoldNamingTheField) {
  struct Refusal {
    const char* json;
    std::vector<std::string> named;  // each in the problem
  };
  // Several widths are tried one past the limit: 16 letters for lastName, 3 for state, 10 digits
  // for ssn, 7 for initials. The date has 8 digits once its slashes are gone, against 6. The city
  // is an ordinary literal because a raw string would not turn the escapes into UTF-8 bytes. The
  // last two texts are not a JSON object, so there is no field to name.
  const Refusal refusals[] = {
      {R"({"lastName": "ABCDEFGHIJKLMNOP"})", {"lastName", "15"}},
      {R"({"state": "CAL"})", {"state", "2"}},
      {R"({"ssn": "1234567890"})", {"ssn", "9"}},
      {R"({"birthDate": "01/23/1945"})", {"birthDate", "6"}},
      {R"({"initials": "ABCDEFG"})", {"initials", "6"}},
      {R"({"surname": "SMITH"})", {"surname", "unknown"}},
      {R"({"ssn": 123456789})", {"ssn", "text"}},
      {R"({"sex": "X"})", {"sex", "does not take"}},
      {R"({"ssn": "12345678A"})", {"ssn", "does not take"}},
      {"{\"city\": \"Z\xC3\xBCrich\"}", {"city", "does not take"}},
      {R"({"lastName": "A\tB"})", {"lastName", "does not take"}},
      {R"(["SMITH"])", {"JSON object"}},
      {R"({"lastName": "SMITH")", {"JSON object"}},
  };
  for (const Refusal& r : refusals) {
    CustomerRecord record{};
    std::string problem;
    EXPECT_FALSE(readApplicant(r.json, record, problem)) << r.json;
    for (const std::string& name : r.named) {
      // Only fragments are looked for, so a message may be reworded as long as it keeps the
      // field's name and the limit or reason.
      EXPECT_NE(problem.find(name), std::string::npos) << r.json << ": " << problem;
    }
  }
}

}  // namespace burolink
