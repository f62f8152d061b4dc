#pragma once
// The small steps the modem operations share: taking a key or a received
// byte without waiting.
#include <string>

namespace burolink {

struct App;

enum class KeyTaken { none, other, escape };

// Takes one key without waiting; a key other than ESC is thereby discarded.
KeyTaken takeKey(App& app);
// The next received byte when the driver says one waits, else -1.
int takeByte(App& app);
// A line of a pool that another program holds (55), or another client of
// its server (83: ser2net ends a second connection as soon as it is made).
bool heldByAnother(int failure);
// "ATH0" and the line end: the modem hangs up.
std::string hangUpCommand(const App& app);
// A count as the progress texts show it: one leading blank, the digits.
std::string withLeadingBlank(long value);

}  // namespace burolink
