#pragma once
// A serial driver for in-process tests: four ports, the Sim's modem on one of
// them, a 2048-byte receive ring with XON/XOFF, DTR and DCD, all in the time
// of whatever clock it is given (the test platform's virtual clock).
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Sim.h"
#include "platform/Platform.h"
#include "serial/SerialRing.h"

namespace burolink {

struct SentText {
  double time;
  int port;
  std::string text;  // the bytes that went out (less than asked when carrier watch cut it)
};

struct DtrChange {
  double time;
  int level;  // 1 raised, 0 dropped
};

class SimulatedSerial : public SerialDriver {
 public:
  // The program's own ring and flow-control counts.
  static constexpr int ringSize = serialRingSize;
  static constexpr int xoffAbove = burolink::xoffAbove;
  static constexpr int xonBelow = burolink::xonBelow;

  explicit SimulatedSerial(Sim& sim);

  // The clock the driver stamps and paces with; without one, the time of the last advance.
  void setClock(std::function<double()> now) { clock_ = std::move(now); }
  // Moves the line on to `now`: modem events, bytes into the ring, held sends.
  void advance(double now);

  int openPort(int port, const LineFormat& format) override;
  void closePort() override;
  void flushInput() override;
  int dataWaiting() override;
  int readChar() override;
  int sendText(const std::string& text) override;
  void setCarrierWatch(CarrierWatch watch) override;
  int carrierLost() override;
  void setDtr(bool raised) override;
  bool isOpen() const override { return port_ != 0; }
  int lastError() const override { return error_; }

  // What the tests read.
  const std::vector<SentText>& sent() const { return sent_; }
  std::string sentOn(int port) const;  // every byte sent on that port, in order
  std::string allSent() const;         // every byte sent on any port, in order
  const std::vector<DtrChange>& dtrHistory() const { return dtr_; }
  int openCount(int port) const { return port >= 1 && port <= 4 ? opens_[port] : 0; }
  int closeCount() const { return closes_; }  // every call, also with no port open
  int openedPort() const { return port_; }
  int lastOpenedPort() const { return lastPort_; }
  long lastSpeed() const { return format_.speed; }
  const LineFormat& lastFormat() const { return format_; }
  CarrierWatch carrierWatch() const { return watch_; }
  int waitingCount() const { return static_cast<int>(ring_.size()); }
  long overruns() const { return overruns_; }  // bytes lost to a full ring
  long bytesLost() const override { return overruns_; }
  bool xoffSent() const { return weSentXoff_; }
  bool heldByXoff() const { return farXoff_; }
  long flowControlBytes() const { return flowBytes_; }  // XON/XOFF the driver sent

 private:
  double now() const;
  void pullFromModem(double now);
  void afterRead();
  void sendNow(const std::string& text);
  bool lineUp() const;

  Sim& sim_;
  std::function<double()> clock_;
  double lastAdvance_ = 0;
  int port_ = 0;
  int lastPort_ = 0;
  LineFormat format_;  // of the last open
  CarrierWatch watch_ = CarrierWatch::ignored;
  int dtrLevel_ = 1;
  int error_ = 0;
  std::deque<unsigned char> ring_;
  bool weSentXoff_ = false;
  bool farXoff_ = false;
  std::string held_;  // text waiting for the far end's XON
  std::vector<SentText> sent_;
  std::vector<DtrChange> dtr_;
  int opens_[5] = {0, 0, 0, 0, 0};
  int closes_ = 0;
  long overruns_ = 0;
  long flowBytes_ = 0;
};

}  // namespace burolink
