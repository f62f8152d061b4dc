// The network serial driver against a port server played by the test on
// the loopback interface: raw TCP and telnet with the COM port option.
#include "serial/NetworkSerial.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "modem/ModemLink.h"
#include "system/MonotonicClock.h"
#include "serial/NetworkAddress.h"
#include "serial/SerialPorts.h"
#include "system/SystemLog.h"
#include "shell/ModemSearch.h"
#include "support/SilentHost.h"
#include "support/TestPlatform.h"
#include "support/TypedKeys.h"
#include "ui/App.h"

namespace burolink {

namespace {

const std::string iac(1, '\xff');
const std::string comPortOption(1, '\x2c');

// Frames one COM port command as a telnet subnegotiation; the value goes between the command byte
// and the closing pair. comPort(5, "\x08") gives ff fa 2c 05 08 ff f0. The value is not escaped,
// so a caller must not put an 0xff byte in it undoubled.
std::string comPort(int command, const std::string& value) {
  return iac + "\xfa" + comPortOption + std::string(1, static_cast<char>(command)) + value + iac + "\xf0";
}

std::string hex(const std::string& bytes) {
  std::string text;
  // Room for two hex digits, the blank and the terminating zero.
  char one[4];
  // Unsigned, because a negative char would widen to an int and print 0xff as ffffffff.
  for (unsigned char c : bytes) {
    std::snprintf(one, sizeof one, "%02x ", c);
    text += one;
  }
  return text;
}

// A listening socket on 127.0.0.1 and the one connection it accepts.
struct Server {
  int listener = -1;
  int peer = -1;
  int port = 0;

  // On the IPv4 loopback, or the IPv6 one; port stays 0 where there is none.
  explicit Server(int family = AF_INET) {
    // Non-blocking, so that accepted() can be asked on every pass of a loop that also has to turn
    // the driver in the same thread.
    listener = socket(family, SOCK_STREAM | SOCK_NONBLOCK, 0);
    // Zeroed, so the port in the address is 0 and bind picks a free one.
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (family == AF_INET6) {
      auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
      address->sin6_family = AF_INET6;
      address->sin6_addr = in6addr_loopback;
      length = sizeof *address;
    } else {
      auto* address = reinterpret_cast<sockaddr_in*>(&storage);
      address->sin_family = AF_INET;
      address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      length = sizeof *address;
    }
    auto* address = reinterpret_cast<sockaddr*>(&storage);
    // Once listen succeeds the kernel completes connections by itself, so the driver can connect
    // before the test has called accepted().
    if (bind(listener, address, length) != 0 || listen(listener, 4) != 0) return;
    // Only now is the port that bind chose known; both families deliver it in network byte order.
    getsockname(listener, address, &length);
    port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                                    : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
  }
  ~Server() {
    dropPeer();
    if (listener >= 0) close(listener);
  }
  bool accepted() {
    // Accepts at most one connection at a time: while a peer is held, later ones stay in the
    // backlog. After dropPeer() a further call could take a new connection.
    if (peer < 0) peer = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
    return peer >= 0;
  }
  void dropPeer() {
    if (peer >= 0) close(peer);
    peer = -1;
  }
  // Sends the whole text, going on after a partial write and waiting up to 50 ms at a time while
  // the socket is full. Needs an accepted peer, as the loop ends only when every byte is handed
  // over.
  void send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      // MSG_NOSIGNAL makes a connection ended by the driver an error here instead of a SIGPIPE
      // that would end the test program.
      ssize_t n = ::send(peer, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else {
        pollfd p{peer, POLLOUT, 0};
        poll(&p, 1, 50);
      }
    }
  }
  // What arrived so far; the connection's end is "closed".
  std::string received;
  bool closed = false;
  // Empties the socket without waiting, adding to what earlier calls received, so tests compare
  // the whole conversation unless they clear it.
  void take() {
    char buffer[4096];
    for (;;) {
      ssize_t n = recv(peer, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) {
        received.append(buffer, static_cast<size_t>(n));
        continue;
      }
      // Zero means the other side ended the connection in order; a negative result, as when
      // nothing is there yet, leaves the flag alone.
      if (n == 0) closed = true;
      return;
    }
  }
  // The scheme is passed with its "://". The host is the IPv4 loopback whatever family the server
  // listens on, so the IPv6 test writes its setting itself.
  std::string url(const char* scheme) const { return std::string(scheme) + "127.0.0.1:" + std::to_string(port); }
};

struct Log : SystemLog {
  std::string lines;
  void record(const std::string& text) override { lines += text + "\n"; }
};

// Only COM1 gets a device. The limits are below the 4 s that until() allows, so a connection or
// negotiation that runs into its bound still shows its outcome within one wait.
SerialSettings settingsFor(const std::string& com1) {
  SerialSettings settings;
  settings.devices = {com1, "none", "none", "none"};
  settings.connectLimitMs = 3000;
  settings.answerLimitMs = 300;
  settings.sendLimitMs = 2000;
  return settings;
}

// Turns the driver's wheels (as a program's loop does) and the server's,
// until the condition holds or about 4 s passed.
bool until(NetworkSerial& serial, Server* server, const std::function<bool()>& condition) {
  for (int pass = 0; pass < 800; ++pass) {
    serial.dataWaiting();
    // Tests pass no server once they have dropped the peer or when none is expected; otherwise
    // this would look for a new connection.
    if (server && server->accepted()) server->take();
    if (condition()) return true;
    poll(nullptr, 0, 5);
  }
  return false;
}

// Collects exactly count bytes and leaves later ones in the driver. When time runs out it returns
// the shorter text, so the caller's comparison fails and shows what did come.
std::string readAll(NetworkSerial& serial, Server& server, size_t count) {
  std::string got;
  until(serial, &server, [&] {
    while (got.size() < count && serial.dataWaiting()) got += static_cast<char>(serial.readChar());
    return got.size() >= count;
  });
  return got;
}

// The server's side of the negotiation, as ser2net answers it.
void answerAsPortServer(Server& server, bool withCarrier) {
  // Built by count, because a literal holding only a zero byte would turn into an empty string.
  const std::string binary(1, '\0');
  server.send(iac + "\xfb" + binary + iac + "\xfd" + binary + iac + "\xfb\x03" + iac + "\xfd\x03" + iac + "\xfd" +
              comPortOption);
  // Replies carry the client's command number plus 100. The speed is four bytes, high byte first:
  // 0x0960 is 9 * 256 + 96 = 2400. Command 107 reports the modem lines, with 0x80 set while the
  // carrier is up.
  server.send(comPort(101, std::string("\x00\x00\x09\x60", 4)) + comPort(111, "\x80") +
              comPort(105, "\x08") + comPort(107, withCarrier ? "\x80" : std::string(1, '\0')));
}

// Opens COM1 at the speed and sends the text, until the server has it.
void openAndSend(NetworkSerial& serial, Server& server, long speed, const std::string& text) {
  ASSERT_EQ(serial.openPort(1, standardLineFormat(speed)), 0);
  EXPECT_EQ(serial.sendText(text), 0);
  ASSERT_TRUE(until(serial, &server, [&] { return server.received == text; }))
      << server.received << serial.failureDetail();
}

// Opens COM1 on a port server that answers as ser2net does, the carrier up,
// and reads the modem's CONNECT; the carrier watched from then on if asked.
void openToConnect(NetworkSerial& serial, Server& server, bool watchCarrier) {
  ASSERT_EQ(serial.openPort(1, standardLineFormat(1200)), 0);
  ASSERT_TRUE(until(serial, &server, [&] { return server.peer >= 0; }));
  answerAsPortServer(server, true);
  if (watchCarrier) serial.setCarrierWatch(CarrierWatch::watched);
  server.send("CONNECT\r\n");
  ASSERT_EQ(readAll(serial, server, 9), "CONNECT\r\n");
}

TEST(NetworkAddress, SettingsOfEveryForm) {
  struct Case {
    const char* setting;
    bool valid;
    NetworkProtocol protocol;
    const char* host;
    const char* port;
    const char* written;
  };
  const Case cases[] = {
      {"rfc2217://modems.office.lan:3001", true, NetworkProtocol::rfc2217, "modems.office.lan", "3001",
       "rfc2217://modems.office.lan:3001"},
      {"tcp://10.0.0.7:4001", true, NetworkProtocol::rawTcp, "10.0.0.7", "4001", "tcp://10.0.0.7:4001"},
      {"TCP://[fe80::1]:4001/", true, NetworkProtocol::rawTcp, "fe80::1", "4001", "tcp://[fe80::1]:4001"},
      {"rfc2217://[::1]:65535", true, NetworkProtocol::rfc2217, "::1", "65535", "rfc2217://[::1]:65535"},
      {"tcp://host", false, {}, "", "", ""},
      {"tcp://host:", false, {}, "", "", ""},
      {"tcp://:4001", false, {}, "", "", ""},
      {"tcp://host:0", false, {}, "", "", ""},
      {"tcp://host:65536", false, {}, "", "", ""},
      {"tcp://host:40x1", false, {}, "", "", ""},
      {"tcp://fe80::1:4001", false, {}, "", "", ""},
      {"tcp://[fe80::1]4001", false, {}, "", "", ""},
      {"tcp://ho st:4001", false, {}, "", "", ""},
      {"tcp://host:4001/path", false, {}, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    // True for the malformed settings too: the scheme alone decides that a setting is a network
    // one, and the parser then judges the rest.
    EXPECT_TRUE(isNetworkSetting(c.setting));
    NetworkAddress address;
    ASSERT_EQ(parseNetworkAddress(c.setting, address), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(address.protocol, c.protocol);
    EXPECT_EQ(address.host, c.host);
    EXPECT_EQ(address.port, c.port);
    EXPECT_EQ(addressText(address), c.written);
  }
  // Another scheme or a single slash does not make a network setting.
  for (const char* device : {"/dev/ttyUSB0", "none", "telnet://host:23", "tcp:/host:1"}) {
    EXPECT_FALSE(isNetworkSetting(device)) << device;
  }
}

TEST(NetworkSerial, RawTcpCarriesBytesUnchangedAndTheConnectionIsTheCarrier) {
  Server server;
  NetworkSerial serial(settingsFor(server.url("tcp://")));
  // Sent before the connection is up: it waits, it is not lost.
  ASSERT_NO_FATAL_FAILURE(openAndSend(serial, server, 2400, "at\r\n"));
  EXPECT_EQ(serial.carrierLost(), 0);

  // 0xFF crosses as itself; XON and XOFF are the driver's.
  server.send(std::string("OK\xff\x11\r\n\x13", 7));
  EXPECT_EQ(readAll(serial, server, 5), std::string("OK\xff\r\n", 5));
  // Held by the XOFF: the next byte waits for the XON.
  server.send("\x11");
  EXPECT_EQ(serial.sendText(std::string("\xff\x13", 2)), 0);
  ASSERT_TRUE(until(serial, &server, [&] { return server.received.size() == 6; }));
  EXPECT_EQ(server.received.substr(4), std::string("\xff\x13", 2));

  serial.setCarrierWatch(CarrierWatch::watched);
  server.send("CONNECT 2400\r\n");
  EXPECT_EQ(readAll(serial, server, 14), "CONNECT 2400\r\n");
  // A report is taken in blocks, and what the capture does not use goes back.
  server.send("0123456789");
  std::string blocks;
  int largest = 0;
  ASSERT_TRUE(until(serial, &server, [&] {
    unsigned char block[64];
    int taken = serial.readBlock(block, 64);
    largest = std::max(largest, taken);
    if (blocks.empty() && taken > 1) {
      serial.putBack(block + 1, taken - 1);
      taken = 1;
    }
    blocks.append(reinterpret_cast<char*>(block), static_cast<std::size_t>(std::max(taken, 0)));
    return blocks.size() >= 10;
  }));
  EXPECT_EQ(blocks, "0123456789");
  EXPECT_GT(largest, 1) << "one byte a call";
  server.dropPeer();
  ASSERT_TRUE(until(serial, nullptr, [&] { return serial.carrierLost() == 1; }));
  EXPECT_EQ(serial.dataWaiting(), 0);
  EXPECT_EQ(serial.lastError(), 0) << "a lost connection in a call is a carrier drop";
  EXPECT_EQ(serial.sendText("more"), 0);
  serial.closePort();
  EXPECT_EQ(serial.carrierLost(), 1);
}

// A name goes through the resolver without holding the caller; every
// address it gives is tried in turn (localhost may give ::1 first, where
// nothing listens). An IPv6 address in brackets is taken as it is.
TEST(NetworkSerial, NamesAndIpv6AddressesReachTheServer) {
  Server v4;
  std::vector<std::pair<std::string, Server*>> cases = {{"tcp://localhost:" + std::to_string(v4.port), &v4}};
  Server v6(AF_INET6);
  // Without an IPv6 loopback the port stayed 0 and the case is left out instead of failing.
  if (v6.port > 0) cases.push_back({"tcp://[::1]:" + std::to_string(v6.port), &v6});
  for (auto& [setting, server] : cases) {
    SCOPED_TRACE(setting);
    NetworkSerial serial(settingsFor(setting));
    ASSERT_EQ(serial.openPort(1, standardLineFormat(1200)), 0);
    EXPECT_EQ(serial.sendText("at\r\n"), 0);
    EXPECT_TRUE(until(serial, server, [&] { return server->received == "at\r\n"; })) << serial.lastError();
    // An address that failed on the way to the one that answered must leave no error behind.
    EXPECT_EQ(serial.lastError(), 0);
    serial.closePort();
  }
}

// Held by the server's XOFF, a send sleeps on the socket and the keys: ESC
// ends it long before the send bound and none of the text goes out.
TEST(NetworkSerial, EscEndsASendHeldByXoff) {
  Server server;
  SerialSettings settings = settingsFor(server.url("tcp://"));
  settings.sendLimitMs = 20000;
  NetworkSerial serial(settings);
  TypedKeys keys;
  ASSERT_GE(keys.waitHandle(), 0);
  serial.watchKeys(&keys);
  ASSERT_NO_FATAL_FAILURE(openAndSend(serial, server, 2400, "at\r\n"));
  server.send("OK\r\n\x13");
  EXPECT_EQ(readAll(serial, server, 4), "OK\r\n");

  std::thread typist([&] { keys.typeEscapeAfter(300); });
  int result = serial.sendText("ATDT5551234\r");
  typist.join();
  EXPECT_EQ(result, 0) << "ESC waited for the send bound";
  keys.takeEscape();
  server.send("\x11");
  EXPECT_EQ(serial.sendText("+"), 0);
  ASSERT_TRUE(until(serial, &server, [&] { return server.received.size() >= 5; }));
  EXPECT_EQ(server.received, "at\r\n+") << "some of the held text went out";
  serial.closePort();
}

TEST(NetworkSerial, RawTcpDtrDropClosesTheConnection) {
  Server server;
  NetworkSerial serial(settingsFor(server.url("tcp://")));
  ASSERT_NO_FATAL_FAILURE(openAndSend(serial, server, 2400, "ATH0\r\n"));
  serial.setDtr(false);
  serial.setDtr(true);
  ASSERT_TRUE(until(serial, &server, [&] { return server.closed; }));
  EXPECT_EQ(server.received, "ATH0\r\n");
  EXPECT_EQ(serial.lastError(), 0);
  EXPECT_EQ(serial.sendText("at\r\n"), 0) << "after the hang-up nothing is sent, and that is no failure";
  serial.closePort();
}

TEST(NetworkSerial, ServerEndingTheConnectionBeforeACallIsAFailure) {
  Server server;
  NetworkSerial serial(settingsFor(server.url("tcp://")));
  ASSERT_EQ(serial.openPort(1, standardLineFormat(1200)), 0);
  // The connection must be accepted before the server can send on it.
  ASSERT_TRUE(until(serial, &server, [&] { return server.peer >= 0; }));
  server.send("Port already in use\r\n");
  server.dropPeer();
  ASSERT_TRUE(until(serial, nullptr, [&] { return serial.lastError() != 0; }));
  // The carrier is not watched here, so the same ending that counts as a carrier drop during a
  // call is an error, and later sends return it too.
  EXPECT_EQ(serial.lastError(), serialerror::connectionClosed);
  EXPECT_EQ(serial.sendText("at\r\n"), serialerror::connectionClosed);
}

TEST(NetworkSerial, HostsThatCannotBeReachedFailWithTheirOwnNumber) {
  int unused = 0;
  {
    Server gone;  // a port just closed: nothing listens there any more
    unused = gone.port;
  }
  SilentHost silent;
  struct Case {
    std::string setting;
    int connectLimitMs;
    int error;
    const char* logged;
  };
  // A refused port, an unknown name, a host that stays silent and a setting without a port. The
  // limit of 300 ms is expected in the message as 1 second, not as 0.
  const Case cases[] = {
      {"tcp://127.0.0.1:" + std::to_string(unused), 3000, serialerror::connectionRefused, "refused"},
      {"rfc2217://no-such-host.invalid:3001", 3000, serialerror::hostUnknown,
       "rfc2217://no-such-host.invalid:3001"},
      {silent.url("tcp://"), 300, serialerror::hostSilent, "no answer within 1 seconds"},
      {"tcp://host-without-port", 3000, serialerror::badAddress, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    SerialSettings settings = settingsFor(c.setting);
    settings.connectLimitMs = c.connectLimitMs;
    NetworkSerial serial(settings);
    Log log;
    serial.setSystemLog(&log);
    int opened = serial.openPort(1, standardLineFormat(1200));
    // The failure comes when it is known: at once, or with a later call.
    if (opened == 0) {
      int sent = serial.sendText("at\r\n");
      // The send may return before the failure is known, so 0 is accepted here; lastError() must
      // show the number in the end.
      if (sent != 0) {
        EXPECT_EQ(sent, c.error);
      }
      EXPECT_TRUE(until(serial, nullptr, [&] { return serial.lastError() != 0; }));
    } else {
      EXPECT_EQ(opened, c.error);
    }
    EXPECT_EQ(serial.lastError(), c.error);
    EXPECT_NE(log.lines.find(c.logged), std::string::npos) << log.lines;
    // The operator is told the port, the address and the reason.
    EXPECT_EQ(serial.failureDetail().rfind("COM1 = ", 0), 0u) << serial.failureDetail();
    EXPECT_NE(serial.failureDetail().find(c.logged), std::string::npos) << serial.failureDetail();
    EXPECT_EQ(serial.dataWaiting(), 0);
    serial.closePort();
  }
}

TEST(NetworkSerial, ClosingWhileConnectingEndsAtOnce) {
  SilentHost silent;
  NetworkSerial serial(settingsFor(silent.url("tcp://")));
  ASSERT_EQ(serial.openPort(1, standardLineFormat(1200)), 0);
  serial.sendText("at\r\n");
  // Turns the driver once, so that the close falls into a connection attempt under way.
  serial.dataWaiting();
  serial.closePort();
  EXPECT_FALSE(serial.isOpen());
  // Giving up the attempt by closing is no failure, and no descriptor is left to sleep on.
  EXPECT_EQ(serial.lastError(), 0);
  EXPECT_EQ(serial.waitHandle(), -1);
}

TEST(NetworkSerial, Rfc2217SetsTheLineBeforeTheDataAndReadsTheCarrier) {
  Server server;
  NetworkSerial serial(settingsFor(server.url("rfc2217://")));
  ASSERT_EQ(serial.openPort(1, standardLineFormat(2400)), 0);
  serial.sendText(std::string("at\xff\r\n", 5));
  ASSERT_TRUE(until(serial, &server, [&] { return server.received.find(iac + "\xfb" + comPortOption) != std::string::npos; }));
  EXPECT_EQ(server.received.find("at"), std::string::npos) << "no data before the option is settled";
  answerAsPortServer(server, false);
  const std::string data = std::string("at\xff\xff\r\n", 6);
  ASSERT_TRUE(until(serial, &server, [&] { return server.received.find(data) != std::string::npos; }))
      << hex(server.received);
  const std::string& sent = server.received;
  size_t dataAt = sent.find(data);
  for (const std::string& setting :
       {comPort(1, std::string("\x00\x00\x09\x60", 4)), comPort(2, "\x07"), comPort(3, "\x03"), comPort(4, "\x01"),
        comPort(5, "\x08"), comPort(11, "\x80")}) {
    size_t at = sent.find(setting);
    EXPECT_NE(at, std::string::npos);
    EXPECT_LT(at, dataAt) << "the settings are ahead of the data";
  }
  // The server says the carrier is down: never up yet, so a device without
  // modem lines, whose connection is the carrier. Then up; an IAC of the
  // data once.
  EXPECT_TRUE(until(serial, &server, [&] { return serial.dataWaiting() == 0; }));
  EXPECT_EQ(serial.carrierLost(), 0);
  server.send(comPort(107, "\x80") + std::string("OK\xff\xff\r\n", 6));
  EXPECT_EQ(readAll(serial, server, 5), std::string("OK\xff\r\n", 5));
  EXPECT_TRUE(until(serial, &server, [&] { return serial.carrierLost() == 0; }));

  server.received.clear();
  serial.flushInput();
  serial.setDtr(false);
  serial.setDtr(true);
  const std::string controls = comPort(12, "\x01") + comPort(5, "\x09") + comPort(5, "\x08");
  EXPECT_TRUE(until(serial, &server, [&] { return server.received == controls; })) << server.received;

  serial.setCarrierWatch(CarrierWatch::watched);
  server.send(comPort(107, std::string(1, '\0')) + "NO CARRIER");
  EXPECT_TRUE(until(serial, &server, [&] { return serial.carrierLost() == 1; }));
  EXPECT_EQ(serial.dataWaiting(), 0) << "nothing counts as received without the carrier";
  serial.closePort();
}

TEST(NetworkSerial, Rfc2217ServerThatNeverAnswersIsUsedAsALine) {
  Server server;
  NetworkSerial serial(settingsFor(server.url("rfc2217://")));
  ASSERT_EQ(serial.openPort(1, standardLineFormat(2400)), 0);
  serial.sendText("at\r\n");
  // No answer to any option: after the bound the data goes all the same,
  // and the connection is the carrier.
  ASSERT_TRUE(until(serial, &server, [&] { return server.received.find("at\r") != std::string::npos; }));
  EXPECT_EQ(serial.carrierLost(), 0);
  server.send("OK\r\n");
  EXPECT_EQ(readAll(serial, server, 4), "OK\r\n");
  serial.closePort();
}

// The idle wait has nothing to watch while a name is looked up or a
// connection made: the driver bounds its sleep. A lookup that finished
// counts, even when nobody asked until after its bound.
TEST(NetworkSerial, ANameResolvesBesideTheIdleWaitAndCountsBeforeTheBound) {
  Server server;
  SerialSettings settings = settingsFor("tcp://localhost:" + std::to_string(server.port));
  settings.connectLimitMs = 300;
  NetworkSerial serial(settings);
  ASSERT_EQ(serial.openPort(1, standardLineFormat(1200)), 0);
  int step = serial.recheckWithinMs();
  EXPECT_GE(step, 0);
  EXPECT_LE(step, 300) << "the idle wait would sleep to its own deadline";
  EXPECT_EQ(serial.sendText("at\r\n"), 0);
  poll(nullptr, 0, 400);  // the loop was busy past the bound
  EXPECT_TRUE(until(serial, &server, [&] { return server.received == "at\r\n"; })) << serial.failureDetail();
  EXPECT_EQ(serial.lastError(), 0);
  EXPECT_EQ(serial.recheckWithinMs(), -1) << "a connected, quiet port needs no wake-up";
  serial.closePort();
}

TEST(NetworkSerial, ConnectedSocketsCarryKeepaliveAndAUserTimeout) {
  Server server;
  NetworkSerial serial(settingsFor(server.url("tcp://")));
  ASSERT_NO_FATAL_FAILURE(openAndSend(serial, server, 1200, "at\r\n"));
  auto option = [&](int level, int name) {
    int value = -1;
    socklen_t length = sizeof value;
    getsockopt(serial.waitHandle(), level, name, &value, &length);
    return value;
  };
  EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
  EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPIDLE), networkline::keepIdleSeconds);
  EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPINTVL), networkline::keepIntervalSeconds);
  EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPCNT), networkline::keepCount);
  EXPECT_EQ(option(IPPROTO_TCP, TCP_USER_TIMEOUT), networkline::userTimeoutMs);
  // Together they find a dead path in about 30 s.
  EXPECT_LE(networkline::keepIdleSeconds * 1000 + networkline::userTimeoutMs, 30000);
  serial.closePort();
}

// After the program's own hang-up the server gets time to let the device
// go: the next connection to that address waits, data sent meanwhile too.
TEST(NetworkSerial, TheNextConnectionToAnAddressJustHungUpWaitsTheGuardTime) {
  Server server;
  NetworkSerial serial(settingsFor(server.url("tcp://")));
  ASSERT_NO_FATAL_FAILURE(openAndSend(serial, server, 1200, "one\r"));
  serial.setDtr(false);
  ASSERT_TRUE(until(serial, &server, [&] { return server.closed; }));
  serial.closePort();
  server.dropPeer();
  server.received.clear();
  server.closed = false;
  const long closedAt = monotonicMs();
  ASSERT_EQ(serial.openPort(1, standardLineFormat(1200)), 0);
  EXPECT_GT(serial.recheckWithinMs(), 0) << "the idle wait wakes for the end of the guard";
  EXPECT_EQ(serial.sendText("two\r"), 0);
  ASSERT_TRUE(until(serial, &server, [&] { return server.peer >= 0; }));
  EXPECT_GE(monotonicMs() - closedAt, networkline::guardTimeMs - 50) << "connected within the guard time";
  EXPECT_TRUE(until(serial, &server, [&] { return server.received == "two\r"; }));
  serial.closePort();
}

// A server that accepts but whose modem never speaks, one that breaks the
// telnet protocol, and a modem that reports no carrier while its data comes:
// each is told in the operator's words.
TEST(NetworkSerial, AQuietOrBrokenServerIsToldWithItsAddress) {
  {
    Server server;
    NetworkSerial serial(settingsFor(server.url("tcp://")));
    ASSERT_NO_FATAL_FAILURE(openAndSend(serial, server, 1200, "at\r\n"));
    EXPECT_EQ(serial.quietLineDetail(),
              "COM1 = " + server.url("tcp://") + ": the server accepted the connection, but its modem never answered");
    server.send("OK\r\n");
    EXPECT_EQ(readAll(serial, server, 4), "OK\r\n");
    EXPECT_EQ(serial.quietLineDetail(), "");
    serial.closePort();
  }
  struct Case {
    const char* what;
    bool inCall;
    std::string start;
    std::string flood;  // sent again and again, the server reading nothing
  } cases[] = {
      {"subnegotiation never ended, before a call", false, comPort(107, "").substr(0, 4), std::string(2048, 'x')},
      {"subnegotiation never ended, in a call", true, comPort(107, "").substr(0, 4), std::string(2048, 'x')},
      {"requests never read, in a call", true, "", [] {
         std::string requests;
         for (int i = 0; i < 4000; ++i) requests += iac + "\xfd\x01";
         return requests;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Server server;
    const std::string url = server.url("rfc2217://");
    NetworkSerial serial(settingsFor(url));
    ASSERT_NO_FATAL_FAILURE(openToConnect(serial, server, c.inCall));
    // The server stops reading: its receive queue fills, ours to it too.
    int small = 4096;
    setsockopt(server.peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    server.send(c.start);
    bool ended = false;
    for (int round = 0; round < 20000 && !ended; ++round) {
      pollfd p{server.peer, POLLOUT, 0};
      if (poll(&p, 1, 0) > 0 && (p.revents & POLLOUT)) {
        ssize_t n = ::send(server.peer, c.flood.data(), c.flood.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN) break;
      }
      serial.dataWaiting();
      ended = c.inCall ? serial.carrierLost() == 1 : serial.lastError() != 0;
      if (!ended) poll(nullptr, 0, 1);
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(serial.lastError(), c.inCall ? 0 : serialerror::ioError);
    EXPECT_EQ(serial.quietLineDetail(), "COM1 = " + url + ": the server broke the telnet protocol");
    EXPECT_EQ(serial.dataWaiting(), 0);
    serial.closePort();
  }
}

TEST(NetworkSerial, DataUnderALowCarrierIsHeldAndSaidSo) {
  Server server;
  const std::string url = server.url("rfc2217://");
  NetworkSerial serial(settingsFor(url));
  ASSERT_NO_FATAL_FAILURE(openToConnect(serial, server, true));
  EXPECT_EQ(serial.quietLineDetail(), "");
  // DCD was up: its fall is a lost carrier, and what comes with it is held.
  server.send(comPort(107, std::string(1, '\0')) + "Name:");
  EXPECT_TRUE(until(serial, &server, [&] { return serial.carrierLost() == 1; }));
  EXPECT_TRUE(until(serial, &server, [&] { return !serial.quietLineDetail().empty(); }));
  EXPECT_EQ(serial.quietLineDetail(),
            "COM1 = " + url + ": the modem reports no carrier (DCD) while data arrives: check its cable");
  serial.closePort();
}

// Sets the loopback interface of this network namespace up or down.
bool setLoopback(bool up) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool done = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  if (done) {
    request.ifr_flags = static_cast<short>(up ? request.ifr_flags | IFF_UP : request.ifr_flags & ~IFF_UP);
    done = ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  }
  close(fd);
  return done;
}

// In a call over a connection whose path dies: "" when it ended as it
// should, "skip: ..." where no network namespace can be made, else what
// went wrong. Runs in a child process of its own: the namespace is its.
std::string deadPathCall() {
  if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
    return std::string("skip: no network namespace: ") + std::strerror(errno);
  if (!setLoopback(true)) return std::string("skip: loopback not set up: ") + std::strerror(errno);
  Server server;
  if (server.port == 0) return "no listener";
  const std::string url = server.url("tcp://");
  NetworkSerial serial(settingsFor(url));
  if (serial.openPort(1, standardLineFormat(2400)) != 0) return "not opened: " + serial.failureDetail();
  serial.sendText("ATDT1\r");
  if (!until(serial, &server, [&] { return server.received == "ATDT1\r"; })) return "nothing sent";
  serial.setCarrierWatch(CarrierWatch::watched);
  server.send("CONNECT 2400\r\nthe first page");
  if (readAll(serial, server, 28) != "CONNECT 2400\r\nthe first page") return "nothing received";
  // Nothing is acknowledged any more, and nothing comes: as a cable pulled.
  if (!setLoopback(false)) return "loopback not taken down";
  const long start = monotonicMs();
  const long bound = 45000;
  while (serial.carrierLost() == 0 && monotonicMs() - start < bound) {
    serial.dataWaiting();
    poll(nullptr, 0, 100);
  }
  const long took = monotonicMs() - start;
  if (serial.carrierLost() != 1) return "the carrier held for " + std::to_string(took) + " ms";
  const std::string expected = "COM1 = " + url + ": the connection timed out";
  if (serial.quietLineDetail() != expected) return "detail \"" + serial.quietLineDetail() + "\"";
  if (serial.lastError() != 0) return "a failure number in a call: " + std::to_string(serial.lastError());
  serial.closePort();
  return "";
}

// Keepalive and the user timeout find a dead path long before the
// capture's own limit.
TEST(NetworkSerial, ADeadPathInACallIsALostCarrierThatSaysTheConnectionTimedOut) {
  int result[2];
  ASSERT_EQ(pipe(result), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(result[0]);
    std::string outcome = deadPathCall();
    ssize_t written = write(result[1], outcome.data(), outcome.size());
    _exit(written == static_cast<ssize_t>(outcome.size()) ? 0 : 1);
  }
  close(result[1]);
  std::string outcome;
  char buffer[512];
  for (ssize_t n; (n = read(result[0], buffer, sizeof buffer)) > 0;) outcome.append(buffer, static_cast<size_t>(n));
  close(result[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child process failed: " << outcome;
  if (outcome.rfind("skip: ", 0) == 0) GTEST_SKIP() << outcome.substr(6);
  EXPECT_EQ(outcome, "");
}

TEST(SerialPorts, EachPortGoesToTheDriverItsSettingNames) {
  Server server;
  SerialSettings settings = settingsFor("none");
  // One port for each way a setting can go: absent, network, device path and IPv6 address. Network
  // settings come back from deviceOf() in their normal form, the path as it was given.
  settings.devices = {"none", server.url("TCP://"), "/nonexistent/tty", "tcp://[::1]:4001"};
  SerialPorts ports(settings);
  EXPECT_EQ(ports.deviceOf(2), server.url("tcp://"));
  EXPECT_EQ(ports.deviceOf(3), "/nonexistent/tty");
  EXPECT_EQ(ports.deviceOf(4), "tcp://[::1]:4001");
  EXPECT_EQ(ports.openPort(1, standardLineFormat(1200)), serialerror::portAbsent);
  EXPECT_EQ(ports.openPort(3, standardLineFormat(1200)), serialerror::noSuchDevice);
  ASSERT_EQ(ports.openPort(2, standardLineFormat(1200)), 0);
  ports.sendText("at\r\n");
  // The turning that until() does for a NetworkSerial, written out for SerialPorts with the same 4
  // s bound.
  for (int pass = 0; pass < 800 && server.received != "at\r\n"; ++pass) {
    ports.dataWaiting();
    if (server.accepted()) server.take();
    poll(nullptr, 0, 5);
  }
  EXPECT_EQ(server.received, "at\r\n");
  EXPECT_GE(ports.waitHandle(), 0);
  ports.closePort();
  EXPECT_FALSE(ports.isOpen());
}

// The program's driver, noting what the progress row said when a port closed.
struct WatchedPorts : SerialPorts {
  using SerialPorts::SerialPorts;
  std::function<void()> onClose;
  void closePort() override {
    // Called before the port closes, and only if one is open, so closing an already closed port
    // notes nothing.
    if (onClose && isOpen()) onClose();
    SerialPorts::closePort();
  }
};

TEST(SerialPorts, FirstRunSearchShowsNoModemWhereTheHostRefuses) {
  int refused = 0;
  {
    Server gone;
    refused = gone.port;
  }
  SerialSettings settings = settingsFor("none");
  // Port 2 begins to connect and is then refused; port 4 has port number 0, which the parser
  // rejects, so it never opens.
  settings.devices = {"none", "tcp://127.0.0.1:" + std::to_string(refused), "none", "rfc2217://127.0.0.1:0"};
  WatchedPorts ports(settings);
  TestPlatform t(&ports);
  t.idle.limitSeconds = 600;
  std::vector<std::string> shown;
  // Reads the row at the moment of closing, before the search can write over it. The 22 columns
  // take in the blank after "MODEM".
  ports.onClose = [&] { shown.push_back(t.text(13, 25, 22)); };
  EXPECT_EQ(findModem(t.app), 0);
  ASSERT_EQ(shown.size(), 1u) << "only port 2 opens; the others fail at once";
  EXPECT_EQ(shown[0], "PORT 2 SHOWS NO MODEM ");
  EXPECT_FALSE(ports.isOpen());
}

}  // namespace

}  // namespace burolink
