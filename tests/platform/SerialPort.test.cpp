// The one serial port over each kind of line: what the port does alike (the
// held send, its bound, XON/XOFF) holds the same on a device and on a socket.
#include "serial/SerialPort.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "serial/NetworkSerial.h"
#include "serial/TermiosSerial.h"
#include "support/TestPlatform.h"

namespace burolink {

namespace {

constexpr int sendLimitMs = 50;

// The far end of a line and the port over it, COM1 set to that line.
struct LineRig {
  virtual ~LineRig() = default;
  std::unique_ptr<SerialDriver> port;
  int farEnd = -1;
  virtual bool farEndReady() { return farEnd >= 0; }
  void send(const std::string& bytes) const { ASSERT_EQ(::write(farEnd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  // What the far end has been sent within a moment.
  std::string received() const {
    std::string got;
    char buffer[256];
    for (int waits = 0; waits < 10; ++waits) {
      ssize_t n = ::read(farEnd, buffer, sizeof buffer);
      if (n > 0) {
        got.append(buffer, static_cast<size_t>(n));
        waits = 0;
        continue;
      }
      ::poll(nullptr, 0, 5);
    }
    return got;
  }
};

struct PtyRig : LineRig {
  TempDir dir;
  std::string path;
  PtyRig() {
    farEnd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (farEnd < 0 || ::grantpt(farEnd) != 0 || ::unlockpt(farEnd) != 0) return;
    path = ::ptsname(farEnd);
    dir.write("console", "tty0 ttyS0\n");
    SerialSettings settings;
    settings.devices = {path, "none", "none", "none"};
    settings.consoleList = dir.file("console");
    settings.lockDirs = {dir.path()};
    settings.sendLimitMs = sendLimitMs;
    port = std::make_unique<TermiosSerial>(settings);
  }
  ~PtyRig() override {
    port.reset();
    if (farEnd >= 0) ::close(farEnd);
  }
};

struct SocketRig : LineRig {
  int listener = -1;
  SocketRig() {
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* any = reinterpret_cast<sockaddr*>(&address);
    if (::bind(listener, any, length) != 0 || ::listen(listener, 1) != 0) return;
    ::getsockname(listener, any, &length);
    SerialSettings settings;
    settings.devices = {"tcp://127.0.0.1:" + std::to_string(ntohs(address.sin_port)), "none", "none", "none"};
    settings.sendLimitMs = sendLimitMs;
    port = std::make_unique<NetworkSerial>(settings);
  }
  ~SocketRig() override {
    port.reset();
    if (farEnd >= 0) ::close(farEnd);
    if (listener >= 0) ::close(listener);
  }
  bool farEndReady() override {
    if (farEnd < 0) farEnd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
    return farEnd >= 0;
  }
};

// Asks until the condition holds or about 4 s passed.
bool until(const std::function<bool()>& condition) {
  for (int pass = 0; pass < 800; ++pass) {
    if (condition()) return true;
    ::poll(nullptr, 0, 5);
  }
  return false;
}

// The far end's flow byte, then a mark behind it: once the mark is read the
// port has acted on the flow byte.
void sendFlowByte(LineRig& rig, char flow) {
  rig.send(std::string(1, flow) + "!");
  ASSERT_TRUE(until([&] { return rig.port->dataWaiting() == 1; }));
  EXPECT_EQ(rig.port->readChar(), '!');
}

struct LineKind {
  const char* name;
  std::function<std::unique_ptr<LineRig>()> make;
  std::string where;  // how the failure names the line
};

// A send the far end holds past the bound is a refusal with a detail on every
// kind of line, none of it goes out, and after the XON the next send does.
TEST(SerialPort, ASendHeldPastItsBoundIsARefusalWithADetailOnEveryLine) {
  const LineKind kinds[] = {
      {"device", [] { return std::unique_ptr<LineRig>(new PtyRig); }, "/dev/pts/"},
      {"socket", [] { return std::unique_ptr<LineRig>(new SocketRig); }, "127.0.0.1:"},
  };
  for (const LineKind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    std::unique_ptr<LineRig> rig = kind.make();
    ASSERT_TRUE(rig->port);
    ASSERT_EQ(rig->port->openPort(1, standardLineFormat(2400)), 0);
    ASSERT_TRUE(until([&] {
      rig->port->dataWaiting();
      return rig->farEndReady();
    }));
    EXPECT_EQ(rig->port->sendText("at\r"), 0);
    EXPECT_EQ(rig->received(), "at\r");

    sendFlowByte(*rig, '\x13');
    EXPECT_EQ(rig->port->sendText("abc"), serialerror::transmitTimeout);
    EXPECT_EQ(rig->port->lastError(), serialerror::transmitTimeout);
    const std::string detail = rig->port->failureDetail();
    EXPECT_NE(detail.find("COM1"), std::string::npos) << detail;
    EXPECT_NE(detail.find(kind.where), std::string::npos) << detail;
    EXPECT_NE(detail.find("the line took nothing to send in time"), std::string::npos) << detail;
    EXPECT_EQ(rig->received(), "") << "a held byte went out";

    sendFlowByte(*rig, '\x11');
    EXPECT_EQ(rig->port->sendText("def"), 0);
    EXPECT_EQ(rig->received(), "def");
    rig->port->closePort();
  }
}

}  // namespace

}  // namespace burolink
