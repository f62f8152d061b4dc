#pragma once
// An applicant handed over by another program as one JSON object whose keys
// are the form's field names ("lastName", "ssn", "previousCity", ...; see
// customer/CustomerFields), each value a text as an operator would type it.
#include <string>

#include "customer/CustomerRecord.h"

namespace burolink {

// Fills `record` (cleared first) as the form would from the same keys
// typed into the same fields, through the field editor's own rules. False,
// with `problem` naming the field and, for a value that does not fit, its
// width, for text that is not one JSON object, an unknown key, a value that
// is not a text, or a character the field would not take.
bool readApplicant(const std::string& text, CustomerRecord& record, std::string& problem);

}  // namespace burolink
