#pragma once
// The ASCII control bytes the serial line gives a meaning.

namespace burolink::ascii {

constexpr char dc1 = 0x11;  // XON: the far end may send again
constexpr char dc3 = 0x13;  // XOFF: the far end stops; also ends each line sent to a bureau
constexpr const char* crLf = "\r\n";  // ends each line sent to the modem

}  // namespace burolink::ascii
