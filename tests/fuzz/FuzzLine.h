#pragma once
// A serial line whose far end says whatever the fuzzer chose: pieces of
// bytes that come due a while after the program's Nth send, carrier drops,
// failing opens and sends. It logs what the program read and sent so a
// target can tell which bytes arrived during the capture.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "support/TestPlatform.h"

namespace burolink {

struct LinePiece {
  int afterSend = 0;    // comes due `delay` seconds after the program's send number N (0: open)
  double delay = 0;
  std::string bytes;
  int carrier = -1;     // -1 unchanged, 0 the carrier drops, 1 it comes up, when due
};

class FuzzLine : public SerialDriver {
 public:
  explicit FuzzLine(VirtualClock& clock) : clock_(clock) {}

  std::vector<LinePiece> pieces;
  int openFailure = 0;      // failure number of every open, 0 none
  int sendFailureAt = -1;   // the send with this number fails (transmit time-out)
  // Whether the program is in the loop that redials until ESC: set by a
  // dial command, cleared by any other line than the init string or ATH0.
  bool dialing = false;
  int dialCommands = 0;
  std::string initString;   // the init string the call sends before each dial

  // Log.
  std::string readBytes;              // every byte the program read, in order
  std::vector<std::string> sends;     // every text sent, in order
  std::vector<std::size_t> readAtSend;  // readBytes.size() at each send
  int opens = 0;
  int closes = 0;
  int dtrDrops = 0;
  int driverFailures = 0;  // opens and sends that failed: each may wait for a key

  int openPort(int, const LineFormat&) override {
    if (openFailure) {
      ++driverFailures;
      return error_ = openFailure;
    }
    open_ = true;
    ++opens;
    openedAt_ = clock_.totalElapsed();
    sendTimes_.assign(1, openedAt_);
    lastDue_ = 0;
    buffer_.clear();
    error_ = 0;
    return 0;
  }
  void closePort() override {
    if (open_) ++closes;
    open_ = false;
    dialing = false;
    buffer_.clear();
  }
  void flushInput() override {
    release();
    buffer_.clear();
  }
  int dataWaiting() override {
    release();
    return buffer_.empty() ? 0 : 1;
  }
  int readChar() override {
    release();
    if (buffer_.empty()) return 0;
    unsigned char c = static_cast<unsigned char>(buffer_.front());
    buffer_.erase(0, 1);
    readBytes.push_back(static_cast<char>(c));
    return c;
  }
  int sendText(const std::string& text) override {
    if (!open_) return error_ = serialerror::ioError;
    int number = static_cast<int>(sends.size()) + 1;
    sends.push_back(text);
    readAtSend.push_back(readBytes.size());
    sendTimes_.push_back(clock_.totalElapsed());
    noteDialing(text);
    if (number == sendFailureAt) {
      ++driverFailures;
      return error_ = serialerror::transmitTimeout;
    }
    return 0;
  }
  void setCarrierWatch(CarrierWatch watch) override { watch_ = watch; }
  int carrierLost() override {
    release();
    return carrier_ ? 0 : 1;
  }
  void setDtr(bool raised) override {
    if (!raised) {
      ++dtrDrops;
      carrier_ = false;
    }
    readAtSend.push_back(readBytes.size());
    sends.push_back(std::string());  // a DTR change ends whatever was being read, too
    sendTimes_.push_back(clock_.totalElapsed());
  }
  bool isOpen() const override { return open_; }
  int lastError() const override { return error_; }

 private:
  void noteDialing(const std::string& text) {
    if (text.rfind("ATD", 0) == 0) {
      dialing = true;
      ++dialCommands;
    } else if (text != initString && text.rfind("ATH0", 0) != 0) {
      dialing = false;
    }
  }
  // Pieces come due in order; each waits for its send and its delay.
  void release() {
    if (!open_) return;
    double now = clock_.totalElapsed();
    while (next_ < pieces.size()) {
      const LinePiece& p = pieces[next_];
      if (p.afterSend >= static_cast<int>(sendTimes_.size())) return;
      double due = sendTimes_[static_cast<std::size_t>(p.afterSend)] + p.delay;
      if (due < lastDue_) due = lastDue_;
      if (now < due) return;
      lastDue_ = due;
      if (p.carrier == 0) carrier_ = false;
      if (p.carrier == 1) carrier_ = true;
      buffer_ += p.bytes;
      ++next_;
    }
  }

  VirtualClock& clock_;
  bool open_ = false;
  bool carrier_ = true;
  CarrierWatch watch_ = CarrierWatch::ignored;
  int error_ = 0;
  double openedAt_ = 0;
  double lastDue_ = 0;
  std::vector<double> sendTimes_;
  std::string buffer_;
  std::size_t next_ = 0;
};

}  // namespace burolink
