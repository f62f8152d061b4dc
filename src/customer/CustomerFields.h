#pragma once
// The applicant's fields as the form edits them: each one's name (the
// record's member name, also the key a program gives it), its picture for
// the field editor, its place on the form, and how an edited text is read
// into the record and offered again.
#include <cstddef>
#include <span>
#include <string>

#include "customer/CustomerRecord.h"

namespace burolink {

enum class FieldKind { text, ssn, spouseSsn, birthDate };

struct CustomerField {
  const char* name;
  FieldKind kind;
  std::size_t offset;   // of a text field in the record
  int width;            // a text field's bytes
  const char* picture;  // the field editor's mask
  int row;              // on the form; 0 for the initials, asked on their own
  int column;
};

// The form's fields in visiting order.
std::span<const CustomerField> formFields();
// The operator's initials, asked before the form.
const CustomerField& initialsField();
// A field of the form or the initials by name; null for none.
const CustomerField* fieldNamed(const std::string& name);

// The field as the form shows it: a text as stored, a number with its
// picture's dashes or slashes.
std::string fieldShown(const CustomerRecord& record, const CustomerField& field);
// What the editor is offered for the field.
std::string fieldEditText(const CustomerRecord& record, const CustomerField& field);
// The edited text into the record: a text padded with blanks to its width,
// a number read from its digits alone.
void storeField(CustomerRecord& record, const CustomerField& field, const std::string& edited);

}  // namespace burolink
