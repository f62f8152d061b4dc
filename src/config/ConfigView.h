#pragma once
// The configuration as the calls use it, parsed once from the record at load:
// each text as it goes on the line, so no call trims a field of its own.
// The screens and the save keep the record, which is the file byte for byte.
#include <string>

#include "config/ConfigRecord.h"

namespace burolink {

struct BureauSettings {
  std::string phoneNumber;  // up to its first NUL, blanks kept (the dial sends them)
  std::string password;     // trimmed; empty: the bureau is not listed
  long modemSpeed = 0;
  std::string initString;  // trimmed
  bool listed() const { return !password.empty(); }
};

struct ConfigView {
  BureauSettings equifax, transUnion, trw;
  int comPort = 0;
  int irq = 0;
  std::string dialPrefix;                   // the dial string up to its first NUL
  std::string preamble, hostName, uicCode;  // trimmed
  std::string resetString;                  // trimmed
  bool postScriptPrinter = false;
  bool fieldEndBeep = false;
};

ConfigView viewOf(const ConfigRecord& record);

}  // namespace burolink
