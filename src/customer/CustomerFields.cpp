#include "customer/CustomerFields.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "customer/CustomerTexts.h"

namespace burolink {

namespace {

#define TEXT_FIELD(field, row, column, picture)                                                  \
  CustomerField {                                                                                \
    #field, FieldKind::text, offsetof(CustomerRecord, field), sizeof(CustomerRecord::field),     \
        picture, row, column                                                                     \
  }

const char* const name15 = "###############";
const char* const city35 = "###################################";

// In visiting order. The street numbers start on their label's colon.
const CustomerField formFieldTable[] = {
    TEXT_FIELD(firstName, 6, 15, name15),
    TEXT_FIELD(middleInitial, 6, 35, "#"),
    TEXT_FIELD(lastName, 6, 48, name15),
    TEXT_FIELD(suffix, 6, 73, "##"),
    CustomerField{"ssn", FieldKind::ssn, 0, 0, "999-99-9999", 8, 8},
    CustomerField{"birthDate", FieldKind::birthDate, 0, 0, "19/39/99", 8, 27},
    TEXT_FIELD(sex, 8, 43, "|"),
    TEXT_FIELD(spouseName, 10, 16, name15),
    TEXT_FIELD(spouseMiddleInitial, 10, 45, "#"),
    CustomerField{"spouseSsn", FieldKind::spouseSsn, 0, 0, "999-99-9999", 10, 60},
    TEXT_FIELD(streetNumber, 14, 19, "######"),
    TEXT_FIELD(streetName, 14, 39, name15),
    TEXT_FIELD(streetType, 14, 61, "###"),
    TEXT_FIELD(apartment, 14, 72, "#####"),
    TEXT_FIELD(city, 16, 9, city35),
    TEXT_FIELD(state, 16, 52, "##"),
    TEXT_FIELD(zipCode, 16, 61, "#####"),
    TEXT_FIELD(previousStreetNumber, 20, 19, "#####"),
    TEXT_FIELD(previousStreetName, 20, 39, name15),
    TEXT_FIELD(previousStreetType, 20, 61, "###"),
    TEXT_FIELD(previousApartment, 20, 72, "#####"),
    TEXT_FIELD(previousCity, 22, 9, city35),
    TEXT_FIELD(previousState, 22, 52, "##"),
    TEXT_FIELD(previousZipCode, 22, 61, "#####"),
};

const CustomerField initialsTable = TEXT_FIELD(initials, 0, 0, "######");

#undef TEXT_FIELD

static_assert(std::size(formFieldTable) == 24);

char* textField(CustomerRecord& record, const CustomerField& field) {
  return reinterpret_cast<char*>(&record) + field.offset;
}

const char* textField(const CustomerRecord& record, const CustomerField& field) {
  return reinterpret_cast<const char*>(&record) + field.offset;
}

std::int32_t& numberField(CustomerRecord& record, const CustomerField& field) {
  if (field.kind == FieldKind::ssn) return record.ssn;
  if (field.kind == FieldKind::spouseSsn) return record.spouseSsn;
  return record.birthDate;
}

std::int32_t numberValue(const CustomerRecord& record, const CustomerField& field) {
  if (field.kind == FieldKind::ssn) return record.ssn;
  if (field.kind == FieldKind::spouseSsn) return record.spouseSsn;
  return record.birthDate;
}

// What the editor is offered: a number that lost its leading zeros gets them
// back, and one too short to be real is offered as zeros.
std::string numberEditText(const CustomerRecord& record, const CustomerField& field) {
  std::string d = numberDigits(numberValue(record, field));
  if (field.kind == FieldKind::birthDate) {
    if (d.size() <= 4) return "000000";
    if (d.size() == 5) return "0" + d;
    return d;
  }
  if (d.size() < 7) return "000000000";
  if (d.size() < 9) return std::string(9 - d.size(), '0') + d;
  return d;
}

// A blank the operator typed into a digit position is dropped: the number is
// read from the digits alone.
std::int32_t numberFromEdited(const std::string& edited) {
  std::int64_t value = 0;
  int digits = 0;
  for (char c : edited) {
    if (c < '0' || c > '9') continue;
    if (++digits > 9) break;  // the pictures admit at most nine
    value = value * 10 + (c - '0');
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::span<const CustomerField> formFields() { return formFieldTable; }

const CustomerField& initialsField() { return initialsTable; }

const CustomerField* fieldNamed(const std::string& name) {
  for (const CustomerField& field : formFieldTable) {
    if (name == field.name) return &field;
  }
  return name == initialsTable.name ? &initialsTable : nullptr;
}

std::string fieldShown(const CustomerRecord& record, const CustomerField& field) {
  switch (field.kind) {
    case FieldKind::text:
      return std::string(textField(record, field), static_cast<std::size_t>(field.width));
    case FieldKind::birthDate: return birthDateForDisplay(record.birthDate);
    case FieldKind::ssn:
    case FieldKind::spouseSsn: break;
  }
  return ssnForDisplay(numberValue(record, field));
}

std::string fieldEditText(const CustomerRecord& record, const CustomerField& field) {
  if (field.kind == FieldKind::text) {
    return std::string(textField(record, field), static_cast<std::size_t>(field.width));
  }
  return numberEditText(record, field);
}

void storeField(CustomerRecord& record, const CustomerField& field, const std::string& edited) {
  if (field.kind != FieldKind::text) {
    numberField(record, field) = numberFromEdited(edited);
    return;
  }
  char* text = textField(record, field);
  for (std::size_t i = 0; i < static_cast<std::size_t>(field.width); ++i) {
    text[i] = i < edited.size() ? edited[i] : ' ';
  }
}

}  // namespace burolink
