#include "ui/FieldEditor.h"
// Placeholder bodies.
int editField(App&, std::string&, const std::string&, int, int, int, int, int, int, int, int) { return 27; }
int editFieldPlain(App&, std::string&, const std::string&) { return 27; }
int editFieldFiltered(App&, std::string&, const std::string&) { return 27; }
int editFieldSecret(App&, std::string&, const std::string&) { return 27; }
std::string mergeMask(const std::string& data, const std::string&) { return data; }
std::string removeChar(const std::string& text, char) { return text; }
std::string keepAlphanumeric(const std::string& text) { return text; }
std::string passwordEcho(const std::string& stored, int) { return stored; }
