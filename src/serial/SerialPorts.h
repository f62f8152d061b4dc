#pragma once
// The program's serial driver: each port goes to the termios driver or to
// the network driver, as its setting names a device or an address. A port
// set to several lines (a pool) has a pair of drivers for each further line,
// each seeing its one line as the port's setting.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "serial/NetworkSerial.h"
#include "platform/Platform.h"
#include "serial/SerialSettings.h"
#include "serial/TermiosSerial.h"

namespace burolink {

class SerialPorts : public SerialDriver {
 public:
  SerialPorts();
  explicit SerialPorts(const SerialSettings& settings);

  int openPort(int port, const LineFormat& format) override;
  void closePort() override { current_->closePort(); }
  void flushInput() override { current_->flushInput(); }
  int dataWaiting() override { return current_->dataWaiting(); }
  int readChar() override { return current_->readChar(); }
  int readBlock(unsigned char* into, int most) override { return current_->readBlock(into, most); }
  void putBack(const unsigned char* bytes, int count) override { current_->putBack(bytes, count); }
  void keepReceiving() override { current_->keepReceiving(); }
  int sendText(const std::string& text) override { return current_->sendText(text); }
  void setCarrierWatch(CarrierWatch watch) override { current_->setCarrierWatch(watch); }
  int carrierLost() override { return current_->carrierLost(); }
  void setDtr(bool raised) override { current_->setDtr(raised); }
  bool isOpen() const override { return current_->isOpen(); }
  int lastError() const override { return current_->lastError(); }
  std::string failureDetail() const override { return current_->failureDetail(); }
  std::string quietLineDetail() const override { return current_->quietLineDetail(); }
  long bytesLost() const override;
  int waitHandle() const override { return current_->waitHandle(); }
  int recheckWithinMs() const override { return current_->recheckWithinMs(); }
  std::string deviceOf(int port) const override;
  int lineCount(int port) const override;
  void chooseLine(int port, int line) override;
  std::string deviceOfLine(int port, int line) const override;

  void setSystemLog(SystemLog* log);
  // ESC ends a send the far end holds back.
  void watchKeys(KeyWatch* keys);

 private:
  // The drivers of one rank of lines: the first line of every port, the
  // second of every port that has one, and so on.
  struct LineDrivers {
    explicit LineDrivers(const SerialSettings& settings) : local(settings), network(settings) {}
    TermiosSerial local;
    NetworkSerial network;
  };

  SerialDriver& driverOf(int port, int line);

  std::array<std::vector<std::string>, 4> lines_;
  std::array<int, 4> chosen_{1, 1, 1, 1};
  std::vector<std::unique_ptr<LineDrivers>> ranks_;
  // The driver of the line last opened: it answers until the next open,
  // also for the carrier after closePort.
  SerialDriver* current_;
};

}  // namespace burolink
