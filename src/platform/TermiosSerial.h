#pragma once
// The serial driver on a termios device. BUROLINK_COM1 ... BUROLINK_COM4 name
// the device of each port ("none" for an absent port).
#include <string>

#include "platform/Platform.h"

class TermiosSerial : public SerialDriver {
 public:
  TermiosSerial();
  ~TermiosSerial() override;

  int openPort(int port, int irq, int dataBits, int parity, long speed, int handshake) override;
  void closePort() override;
  void flushInput() override;
  int dataWaiting() override;
  int readChar() override;
  int sendText(const std::string& text) override;
  void setCarrierWatch(int mode) override;
  int carrierLost() override;
  void setDtr(int level) override;
  bool isOpen() const override { return fd_ >= 0; }
  int lastError() const override { return lastError_; }
  int waitHandle() const override { return fd_; }

 private:
  int fd_ = -1;
  int lastError_ = 0;
};
