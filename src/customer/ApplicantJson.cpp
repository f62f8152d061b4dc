#include "customer/ApplicantJson.h"

#include <cstring>
#include <nlohmann/json.hpp>

#include "customer/CustomerFields.h"
#include "ui/FieldEditor.h"

namespace burolink {

namespace {

using nlohmann::json;

// A value as a problem shows it: short, and one line.
std::string quoted(const std::string& value) {
  json shown = value.size() > 40 ? value.substr(0, 40) + "..." : value;
  return shown.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Blanks around a text come to nothing in the form (the edit drops them), so
// they do not count against its width; in a number they are typed.
std::string keysFor(const CustomerField& field, const std::string& value) {
  if (field.kind != FieldKind::text) return value;
  std::size_t first = value.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return value.substr(first, value.find_last_not_of(' ') - first + 1);
}

bool typeValue(CustomerRecord& record, const CustomerField& field, const std::string& value,
               std::string& problem) {
  const std::string typed = keysFor(field, value);
  std::string edited;
  switch (typeIntoFiltered(typed, field.picture, fieldEditText(record, field), edited)) {
    case TypedEntry::taken:
      storeField(record, field, edited);
      return true;
    case TypedEntry::tooLong:
      problem = std::string(field.name) + ": " + quoted(typed) + " does not fit its " +
                std::to_string(maskWidth(field.picture)) + " characters";
      return false;
    case TypedEntry::notTaken:
      break;
  }
  problem = std::string(field.name) + ": " + quoted(typed) +
            " holds a character the field does not take (picture \"" + field.picture + "\")";
  return false;
}

}  // namespace

bool readApplicant(const std::string& text, CustomerRecord& record, std::string& problem) {
  std::memset(&record, 0, sizeof record);
  json object = json::parse(text, nullptr, false);
  if (object.is_discarded() || !object.is_object()) {
    problem = "the applicant is not one JSON object";
    return false;
  }
  for (const auto& [key, value] : object.items()) {
    const CustomerField* field = fieldNamed(key);
    if (field == nullptr) {
      problem = "unknown applicant field " + quoted(key);
      return false;
    }
    if (value.is_null()) continue;
    if (!value.is_string()) {
      problem = key + ": a text is expected, as it is typed into the form";
      return false;
    }
    if (!typeValue(record, *field, value.get<std::string>(), problem)) return false;
  }
  return true;
}

}  // namespace burolink
