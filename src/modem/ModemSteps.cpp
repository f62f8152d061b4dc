#include "modem/ModemSteps.h"

#include "ui/App.h"

namespace burolink {

KeyTaken takeKey(App& app) {
  Key key;
  if (!app.io.keyboard.readKey(key)) return KeyTaken::none;
  return !key.extended() && key.code == keycode::escape ? KeyTaken::escape : KeyTaken::other;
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
