#pragma once
// The small steps the modem operations share: taking a key or a received
// byte without waiting.
#include <string>

#include "call/CallProgress.h"

namespace burolink {

class CallContext;
class SerialDriver;

enum class KeyTaken { none, other, escape };

// Takes what the operator did without waiting (escape: asked to stop); on
// the screen a key other than ESC is thereby discarded.
KeyTaken takeKey(CallContext& call);
// The next received byte when the driver says one waits, else -1.
int takeByte(CallContext& call);
// The driver's failure `number` with its own account of it.
LineFailure lineFailure(const SerialDriver& serial, int number);
// A line of a pool that another program holds (55), or another client of
// its server (83: ser2net ends a second connection as soon as it is made).
bool heldByAnother(int failure);
// "ATH0" and the line end: the modem hangs up.
std::string hangUpCommand();
// A count as the progress texts show it: one leading blank, the digits.
std::string withLeadingBlank(long value);

}  // namespace burolink
