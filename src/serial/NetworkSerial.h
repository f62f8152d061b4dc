#pragma once
// The serial driver for a port on another machine (a port server such as
// ser2net): RFC 2217 carries the line settings, DTR, purges and the carrier;
// raw TCP carries only the bytes, the connection being the carrier. Nothing
// here waits for the network: the name, the connection and the option
// negotiation move on a little with every call, so the program's loops keep
// the screen and ESC alive meanwhile.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "system/FileDescriptor.h"
#include "platform/LineFormat.h"
#include "serial/NetworkAddress.h"
#include "platform/Platform.h"
#include "serial/SerialLine.h"
#include "serial/SerialPort.h"
#include "serial/SerialSettings.h"
#include "serial/TelnetCodec.h"

struct gaicb;

namespace burolink {

class SystemLog;

// How the network port finds a dead path and lets a server free its device.
namespace networkline {
// Keepalive probes start after this many idle seconds, one every interval;
// the user timeout ends a connection whose data or probes go unanswered
// this long: a dead path is a lost carrier within about 30 s.
constexpr int keepIdleSeconds = 10;
constexpr int keepIntervalSeconds = 5;
constexpr int keepCount = 3;
constexpr int userTimeoutMs = 20000;
// After the program's own hang-up, the next connection to the same address
// waits this long from the close: some servers (socat) hold the device a
// moment after the connection ends, and the next session would reach the old one.
constexpr int guardTimeMs = 1500;
}  // namespace networkline

// A port on a port server as a serial line.
class NetworkLine : public SerialLine {
 public:
  explicit NetworkLine(const SerialSettings& settings);
  ~NetworkLine();
  NetworkLine(const NetworkLine&) = delete;
  NetworkLine& operator=(const NetworkLine&) = delete;

  bool open(int port, const LineFormat& format) override;
  void close() override;
  void advance() override;
  bool pull() override;
  bool up() const override { return stage_ == Stage::connected; }
  bool writeFlowByte(unsigned char byte) override;
  // Until the port is ready the data waits, the settings being ahead of it.
  bool keepUntilReady(unsigned char byte) override;
  bool tryWrite(unsigned char byte) override;
  bool wakesForRoom() const override { return true; }
  int goneSendResult() const override;
  void purgeReceived() override;
  bool checkCarrierLost() override;
  bool carrierKnownLost() const override { return lostCarrier_ == 1; }
  void setDtr(bool raised) override;
  int waitHandle() const override { return socket_.get(); }
  int recheckWithinMs() const override;
  std::string quietLineDetail() const override;
  std::string deviceOf(int port) const override;
  int refuse(int number, const std::string& reason) override;

  void setSystemLog(SystemLog* log) { systemLog_ = log; }

 private:
  // How far the port has come since openPort.
  enum class Stage { guarding, resolving, connecting, connected, gone };

  struct Lookup;  // a name being resolved, owned until the resolver is done with it

  // True once the connection is up and the line settings are ahead of the data.
  bool ready();
  void startLookup();
  void checkLookup();
  void connectNext();
  void checkConnect();
  void connected();
  // No socket, no carrier, no XON or XOFF owed: what every end of the line leaves.
  void lineDown();
  void fail(int error, const std::string& reason);
  // The connection ended under us: `error` is the system's (0 for the
  // server's close).
  void connectionGone(int error);
  // Ends the connection for `reason`: in a call the carrier is lost, before
  // one it is failure `errorBeforeCall`.
  void endConnection(int errorBeforeCall, const std::string& reason);
  void hangUpConnection();
  void noteHangUp();
  long guardUntil() const;
  void sendPending();
  void queueData(const unsigned char* bytes, std::size_t count);
  void queueControl();
  bool writeOut();
  void waitForSocket(short events, int milliseconds);
  void reapLookups();

  SerialSettings settings_;
  SystemLog* systemLog_ = nullptr;
  bool hungUp_ = false;  // the connection closed by our own DTR drop
  int port_ = 0;
  NetworkAddress address_;
  LineFormat format_;
  Stage stage_ = Stage::gone;
  long deadlineMs_ = 0;  // for the name, then for the connection
  long guardUntilMs_ = 0;
  // Addresses the program hung up lately, and when.
  std::vector<std::pair<std::string, long>> hangUps_;
  bool dataSeen_ = false;  // a data byte came since openPort
  std::unique_ptr<Lookup> lookup_;
  std::vector<std::unique_ptr<Lookup>> abandoned_;  // still held by the resolver
  std::vector<std::string> candidates_;  // addresses still to try, as sockaddr bytes
  int lastConnectError_ = 0;
  FileDescriptor socket_;
  TelnetSession telnet_;
  std::string pending_;  // data sent before the port was ready, not yet encoded
  std::string outbox_;   // bytes for the socket, encoded, in order
  int lostCarrier_ = 1;  // last known state, readable after closePort
};

// The serial driver for a port on another machine.
class NetworkSerial : private OwnedLine<NetworkLine>, public SerialPort {
 public:
  explicit NetworkSerial(const SerialSettings& settings) : OwnedLine<NetworkLine>(settings), SerialPort(line, settings) {}

  // Where a failure is told with the address and the system's reason.
  void setSystemLog(SystemLog* log) { line.setSystemLog(log); }
};

}  // namespace burolink
