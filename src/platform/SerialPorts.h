#pragma once
// The program's serial driver: each port goes to the termios driver or to
// the network driver, as its setting names a device or an address.
#include <string>

#include "platform/NetworkSerial.h"
#include "platform/Platform.h"
#include "platform/SerialSettings.h"
#include "platform/TermiosSerial.h"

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
  void setDtr(int level) override { current_->setDtr(level); }
  bool isOpen() const override { return current_->isOpen(); }
  int lastError() const override { return current_->lastError(); }
  std::string failureDetail() const override { return current_->failureDetail(); }
  std::string quietLineDetail() const override { return current_->quietLineDetail(); }
  long bytesLost() const override { return local_.bytesLost() + network_.bytesLost(); }
  int waitHandle() const override { return current_->waitHandle(); }
  int recheckWithinMs() const override { return current_->recheckWithinMs(); }
  std::string deviceOf(int port) const override;

  void setSystemLog(SystemLog* log) { network_.setSystemLog(log); }
  // ESC ends a send the far end holds back.
  void watchKeys(KeyWatch* keys) {
    local_.watchKeys(keys);
    network_.watchKeys(keys);
  }

 private:
  bool isNetworkPort(int port) const;

  SerialSettings settings_;
  TermiosSerial local_;
  NetworkSerial network_;
  // The driver of the port last opened: it answers until the next open,
  // also for the carrier after closePort.
  SerialDriver* current_;
};

}  // namespace burolink
