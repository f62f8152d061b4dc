#pragma once
// The serial driver on a termios device.
#include <memory>
#include <string>

#include "system/FileDescriptor.h"
#include "platform/LineFormat.h"
#include "platform/Platform.h"
#include "serial/SerialLine.h"
#include "serial/SerialPort.h"
#include "serial/SerialLock.h"
#include "serial/SerialSettings.h"

struct termios;

namespace burolink {

// A termios device as a serial line.
class TermiosLine : public SerialLine {
 public:
  explicit TermiosLine(const SerialSettings& settings);
  ~TermiosLine();
  TermiosLine(const TermiosLine&) = delete;
  TermiosLine& operator=(const TermiosLine&) = delete;

  bool open(int port, const LineFormat& format) override;
  void close() override;
  bool pull() override;
  bool up() const override { return fd_.isOpen(); }
  bool writeFlowByte(unsigned char byte) override;
  bool tryWrite(unsigned char byte) override { return transmitterHasRoom() && writeNow(byte); }
  bool wakesForRoom() const override { return false; }
  int heldSendRecheckMs() const override;
  int goneSendResult() const override { return serialerror::ioError; }
  bool checkCarrierLost() override;
  bool carrierKnownLost() const override { return lostCarrier_ == 1; }
  void setDtr(bool raised) override;
  int waitHandle() const override { return fd_.get(); }
  int recheckWithinMs() const override;
  std::string quietLineDetail() const override;
  std::string deviceOf(int port) const override;
  // Bytes the UART or the kernel dropped (overruns), as the kernel counts
  // them; the ring itself never drops, it leaves bytes in the kernel.
  long bytesLost() const override { return bytesLost_; }
  int refuse(int number, const std::string& reason) override;
  long deviceCalls() const { return deviceCalls_; }

 private:
  int openDevice(const std::string& path, const LineFormat& format);
  int applyLineSettings(int fd, const LineFormat& format);
  void restoreAndClose();
  bool writeNow(unsigned char byte);
  bool transmitterHasRoom();
  void deviceGone();
  long kernelOverruns();
  void countOverruns();

  SerialSettings settings_;
  // Held together while the device is open, the lock given back after the
  // device is closed; both go when the device does.
  SerialLock lock_;
  FileDescriptor fd_;  // closed also while open when the device has gone
  int port_ = 0;       // the port last asked for
  std::unique_ptr<termios> saved_;  // the device's settings before openPort
  long savedSpeed_ = 0;
  int savedLines_ = 0;
  bool hasModemLines_ = false;
  int dtrLevel_ = 1;
  int lostCarrier_ = 1;  // last known state, readable after closePort
  long deviceCalls_ = 0;
  bool countsOverruns_ = false;  // the device keeps overrun counters
  long overrunsSeen_ = 0;        // the device's count when last asked
  long bytesLost_ = 0;
};

// The serial driver on a termios device.
class TermiosSerial : private OwnedLine<TermiosLine>, public SerialPort {
 public:
  TermiosSerial();
  explicit TermiosSerial(const SerialSettings& settings);

  // System calls made on the device since openPort, for tests and benchmarks.
  long deviceCalls() const { return line.deviceCalls(); }
};

}  // namespace burolink
