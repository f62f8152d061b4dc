#pragma once
// The serial port the program sees, over one line of any kind: it owns the
// receive side (the ring, XON/XOFF both ways), the held send and the carrier
// watch, and reaches the device only through its SerialLine.
#include <string>
#include <utility>

#include "terminal/KeyWatch.h"
#include "platform/LineFormat.h"
#include "platform/Platform.h"
#include "serial/ReceiveSide.h"
#include "serial/SerialLine.h"
#include "serial/SerialSettings.h"

namespace burolink {

class SerialPort : public SerialDriver, private ReceiveHooks {
 public:
  // The line must outlive the port.
  SerialPort(SerialLine& line, const SerialSettings& settings);
  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  int openPort(int port, const LineFormat& format) override;
  void closePort() override;
  void flushInput() override;
  int dataWaiting() override;
  int readChar() override;
  int readBlock(unsigned char* into, int most) override;
  void putBack(const unsigned char* bytes, int count) override;
  void keepReceiving() override;
  // Each byte waits, within the send bound, for room on the line and for the
  // far end's XON; a carrier lost, ESC or the program's end give the rest up.
  int sendText(const std::string& text) override;
  void setCarrierWatch(CarrierWatch watch) override;
  int carrierLost() override;
  void setDtr(bool raised) override;
  bool isOpen() const override { return open_; }
  int lastError() const override { return line_.lastError(); }
  std::string failureDetail() const override { return line_.failureDetail(); }
  std::string quietLineDetail() const override { return line_.quietLineDetail(); }
  long bytesLost() const override { return line_.bytesLost(); }
  int waitHandle() const override { return line_.waitHandle(); }
  int recheckWithinMs() const override { return open_ ? line_.recheckWithinMs() : -1; }
  std::string deviceOf(int port) const override { return line_.deviceOf(port); }

  // The keys a send held by the far end watches; none by default.
  void watchKeys(KeyWatch* keys) { keys_ = keys; }

 private:
  int sendByte(unsigned char byte);
  bool pullInput() override;
  bool sendFlowByte(unsigned char byte) override { return line_.writeFlowByte(byte); }
  bool checkCarrierLost() override { return line_.checkCarrierLost(); }
  bool carrierKnownLost() const override { return line_.carrierKnownLost(); }

  SerialLine& line_;
  const int sendLimitMs_;
  KeyWatch* keys_ = nullptr;
  bool open_ = false;  // between a successful openPort and closePort
  ReceiveSide receive_;
};

}  // namespace burolink

namespace burolink {

// A port's own line, made before the port over it and gone after it: the
// base a driver puts first, before SerialPort.
template <class Line>
struct OwnedLine {
  template <class... Args>
  explicit OwnedLine(Args&&... args) : line(std::forward<Args>(args)...) {}
  Line line;
};

}  // namespace burolink
