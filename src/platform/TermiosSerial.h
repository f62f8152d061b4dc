#pragma once
// The serial driver on a termios device.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileDescriptor.h"
#include "platform/KeyWatch.h"
#include "platform/LineFormat.h"
#include "platform/Platform.h"
#include "platform/ReceiveSide.h"
#include "platform/SerialLock.h"
#include "platform/SerialSettings.h"

struct termios;

namespace burolink {

class TermiosSerial : public SerialDriver, private ReceiveHooks {
 public:
  TermiosSerial();
  explicit TermiosSerial(const SerialSettings& settings);
  ~TermiosSerial() override;
  TermiosSerial(const TermiosSerial&) = delete;
  TermiosSerial& operator=(const TermiosSerial&) = delete;

  int openPort(int port, const LineFormat& format) override;
  void closePort() override;
  void flushInput() override;
  int dataWaiting() override;
  int readChar() override;
  int readBlock(unsigned char* into, int most) override;
  void putBack(const unsigned char* bytes, int count) override;
  void keepReceiving() override;
  int sendText(const std::string& text) override;
  void setCarrierWatch(CarrierWatch watch) override;
  int carrierLost() override;
  void setDtr(int level) override;
  bool isOpen() const override { return open_; }
  int lastError() const override { return lastError_; }
  std::string failureDetail() const override { return detail_; }
  std::string quietLineDetail() const override;
  int waitHandle() const override { return fd_.get(); }
  std::string deviceOf(int port) const override;
  int recheckWithinMs() const override;
  // Bytes the UART or the kernel dropped (overruns), as the kernel counts
  // them; the ring itself never drops, it leaves bytes in the kernel.
  long bytesLost() const override { return bytesLost_; }
  // The keys a send held by the far end watches; none by default.
  void watchKeys(KeyWatch* keys) { keys_ = keys; }
  // System calls made on the device since openPort, for tests and benchmarks.
  long deviceCalls() const { return deviceCalls_; }

 private:
  int openDevice(const std::string& path, const LineFormat& format);
  int refuse(int number, const std::string& reason);
  int applyLineSettings(int fd, const LineFormat& format);
  void restoreAndClose();
  bool pullInput() override;
  int sendByte(unsigned char byte);
  bool writeNow(unsigned char byte);
  bool transmitterHasRoom();
  void waitForDevice(int milliseconds);
  bool sendFlowByte(unsigned char byte) override;
  bool checkCarrierLost() override;
  bool carrierKnownLost() const override { return lostCarrier_ == 1; }
  void deviceGone();
  long kernelOverruns();
  void countOverruns();

  SerialSettings settings_;
  KeyWatch* keys_ = nullptr;
  bool open_ = false;  // between a successful openPort and closePort
  // Held together while the device is open, the lock given back after the
  // device is closed; both go when the device does.
  SerialLock lock_;
  FileDescriptor fd_;  // closed also while open when the device has gone
  int lastError_ = 0;
  int port_ = 0;        // the port last asked for
  std::string detail_;  // the last failure, told as failureDetail says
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
  ReceiveSide receive_;
};

}  // namespace burolink
