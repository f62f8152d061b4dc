#include "print/PostScript.h"
// Placeholder bodies.
int printReportPostScript(App&) { return 0; }
void PostScriptWriter::prolog(const std::string&, const std::string&) {}
void PostScriptWriter::beginPages() {}
void PostScriptWriter::line(const std::string&) {}
void PostScriptWriter::endPages() {}
void PostScriptWriter::out(const std::string& text) { emit_(context_, text.data(), text.size()); }
