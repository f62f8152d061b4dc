#include "serial/NetworkAddress.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>

namespace burolink {

namespace {

struct Scheme {
  const char* prefix;
  NetworkProtocol protocol;
};

constexpr Scheme schemes[] = {
    {"rfc2217://", NetworkProtocol::rfc2217},
    {"tcp://", NetworkProtocol::rawTcp},
};

const Scheme* schemeOf(const std::string& setting) {
  for (const Scheme& scheme : schemes) {
    std::size_t length = std::char_traits<char>::length(scheme.prefix);
    if (setting.size() >= length && ::strncasecmp(setting.c_str(), scheme.prefix, length) == 0) return &scheme;
  }
  return nullptr;
}

// The limit of five digits keeps strtol well inside a long: "65536" gets as far as the range test
// and fails there, "065535" is refused by its length.
bool validPort(const std::string& port) {
  if (port.empty() || port.size() > 5) return false;
  for (char c : port) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  long number = std::strtol(port.c_str(), nullptr, 10);
  return number >= 1 && number <= 65535;
}

bool validHost(const std::string& host, bool bracketed) {
  if (host.empty()) return false;
  for (char c : host) {
    unsigned char u = static_cast<unsigned char>(c);
    bool nameChar = std::isalnum(u) || c == '-' || c == '.' || c == '_';
    bool ipv6Char = std::isxdigit(u) || c == ':' || c == '.' || c == '%';
    // Inside brackets any letter passes, not only hex digits, so a zone as in fe80::1%eth0 is
    // accepted. Only the characters are checked, not the structure of the address.
    if (!(bracketed ? ipv6Char || std::isalnum(u) : nameChar)) return false;
  }
  return true;
}

}  // namespace

bool isNetworkSetting(const std::string& setting) { return schemeOf(setting) != nullptr; }

bool parseNetworkAddress(const std::string& setting, NetworkAddress& address) {
  const Scheme* scheme = schemeOf(setting);
  if (!scheme) return false;
  std::string rest = setting.substr(std::char_traits<char>::length(scheme->prefix));
  // A trailing slash is how URLs are often written; nothing may follow it.
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  std::string host;
  std::string port;
  bool bracketed = !rest.empty() && rest.front() == '[';
  if (bracketed) {
    std::size_t close = rest.find(']');
    // For "[::1]:3001" the bracket closes at 4, so the host is the 3 characters from 1 and the
    // port starts at 6.
    if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':') return false;
    host = rest.substr(1, close - 1);
    port = rest.substr(close + 2);
  } else {
    std::size_t colon = rest.find(':');
    // A second colon is an IPv6 address without its brackets: ambiguous.
    if (colon == std::string::npos || rest.find(':', colon + 1) != std::string::npos) return false;
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
  }
  if (!validHost(host, bracketed) || !validPort(port)) return false;
  address.protocol = scheme->protocol;
  address.host = host;
  address.port = port;
  return true;
}

std::string addressText(const NetworkAddress& address) {
  std::string text = address.protocol == NetworkProtocol::rfc2217 ? "rfc2217://" : "tcp://";
  bool ipv6 = address.host.find(':') != std::string::npos;
  text += ipv6 ? "[" + address.host + "]" : address.host;
  return text + ":" + address.port;
}

}  // namespace burolink
