#pragma once
// A serial port on another machine, as BUROLINK_COMn names it:
// rfc2217://HOST:PORT (telnet with the COM port option) or tcp://HOST:PORT
// (raw bytes, the server fixes the line). HOST is a name, an IPv4 address
// or an IPv6 address in brackets.
#include <string>

namespace burolink {

enum class NetworkProtocol { rfc2217, rawTcp };

struct NetworkAddress {
  NetworkProtocol protocol = NetworkProtocol::rawTcp;
  std::string host;  // without the brackets of an IPv6 address
  std::string port;  // the service: digits
};

// True when the setting asks for the network (it starts with one of the
// two schemes, in any case), whether or not the rest is well formed.
bool isNetworkSetting(const std::string& setting);

// False for anything but scheme://HOST:PORT with a port of 1 to 65535.
bool parseNetworkAddress(const std::string& setting, NetworkAddress& address);

// The address written back the one way: "rfc2217://[::1]:3001".
std::string addressText(const NetworkAddress& address);

}  // namespace burolink
