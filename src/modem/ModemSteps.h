#pragma once
// The small steps the modem operations share: the line format they open the
// port with, taking a key or a received byte without waiting.
#include <string>

namespace burolink {

struct App;

namespace lineformat {
constexpr int dataBits = 7;
constexpr int evenParity = 2;
constexpr int xonXoff = 1;
constexpr int standardIrq = 0;
constexpr int carrierIgnored = 0;
constexpr int carrierWatched = 2;
}  // namespace lineformat


enum class KeyTaken { none, other, escape };

// Takes one key without waiting; a key other than ESC is thereby discarded.
KeyTaken takeKey(App& app);
// The next received byte when the driver says one waits, else -1.
int takeByte(App& app);
// "ATH0" and the line end: the modem hangs up.
std::string hangUpCommand(const App& app);
// A count as the progress texts show it: one leading blank, the digits.
std::string withLeadingBlank(long value);

}  // namespace burolink
