#include "modem/ModemSteps.h"

#include "ui/App.h"

namespace burolink {

KeyTaken takeKey(App& app) {
  switch (app.progress->operatorInput()) {
    case OperatorInput::none: return KeyTaken::none;
    case OperatorInput::other: return KeyTaken::other;
    case OperatorInput::stop: break;
  }
  return KeyTaken::escape;
}

int takeByte(App& app) {
  SerialDriver& serial = app.io.serial;
  if (!serial.dataWaiting()) return -1;
  return serial.readChar();
}

std::string withLeadingBlank(long value) {
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

bool heldByAnother(int failure) {
  return failure == serialerror::portInUse || failure == serialerror::connectionClosed;
}

std::string hangUpCommand(const App& app) { return "ATH0" + app.vars.crLf; }

}  // namespace burolink
