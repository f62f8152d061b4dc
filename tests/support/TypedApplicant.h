#pragma once
// An applicant given as the pairs of `burolink pull`'s JSON, and the same
// applicant typed by an operator: the initials, then every field of the
// form in visiting order with Tab between, each value keyed as the
// operator keys it (a number's digits without the picture's dashes or
// slashes), F10 on the first field again.
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "customer/CustomerFields.h"
#include "support/TestPlatform.h"

namespace burolink {

using ApplicantValues = std::vector<std::pair<std::string, std::string>>;

inline std::string applicantJson(const ApplicantValues& values) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const auto& [key, value] : values) object[key] = value;
  return object.dump();
}

inline const std::string* valueOf(const ApplicantValues& values, const std::string& key) {
  for (const auto& [name, value] : values) {
    if (name == key) return &value;
  }
  return nullptr;
}

// The keys an operator presses for a value: a picture's literal standing in
// its place is skipped by the cursor, not typed.
inline std::string keyedValue(const std::string& value, const std::string& picture) {
  bool shown = value.size() == picture.size();
  for (std::size_t i = 0; shown && i < picture.size(); ++i) {
    bool literal = picture[i] == '-' || picture[i] == '/';
    if (literal && value[i] != picture[i]) shown = false;
  }
  if (!shown) return value;
  std::string keys;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    if (picture[i] != '-' && picture[i] != '/') keys += value[i];
  }
  return keys;
}

// The form's keys, for a form that has just come up.
inline void typeIntoForm(ScriptedKeyboard& keys, const ApplicantValues& values) {
  for (const CustomerField& field : formFields()) {
    if (const std::string* value = valueOf(values, field.name)) keys.type(keyedValue(*value, field.picture));
    keys.tab();
  }
  keys.fn(10);
}

}  // namespace burolink
