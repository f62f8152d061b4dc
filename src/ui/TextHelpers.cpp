#include "ui/TextHelpers.h"
// Placeholder bodies.
std::string cutAtNul(const std::string& text) { return text; }
std::string trimField(std::string& text) { return text; }
std::string trimField(const std::string& text) { return text; }
std::string padZeros6(const std::string& text) { return text; }
std::string padZeros9(const std::string& text) { return text; }
std::string numberText(long value) { return " " + std::to_string(value) + " "; }
