#include "modem/ModemSteps.h"

#include "call/CallContext.h"
#include "system/Ascii.h"

namespace burolink {

KeyTaken takeKey(CallContext& call) {
  switch (call.progress->operatorInput()) {
    case OperatorInput::none: return KeyTaken::none;
    case OperatorInput::other: return KeyTaken::other;
    case OperatorInput::stop: break;
  }
  return KeyTaken::escape;
}

int takeByte(CallContext& call) {
  SerialDriver& serial = call.serial;
  if (!serial.dataWaiting()) return -1;
  return serial.readChar();
}

LineFailure lineFailure(const SerialDriver& serial, int number) {
  return LineFailure{number, serial.failureDetail()};
}

std::string withLeadingBlank(long value) {
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

bool heldByAnother(int failure) {
  return failure == serialerror::portInUse || failure == serialerror::connectionClosed;
}

std::string hangUpCommand() { return std::string("ATH0") + ascii::crLf; }

}  // namespace burolink
