#pragma once
// A serial driver for in-process tests: four ports, the Sim's modem on one of
// them, DTR and DCD, all in the time of whatever clock it is given (the test
// platform's virtual clock). The ring, XON/XOFF both ways and the held send
// are the program's own SerialPort over a SimulatedLine.
#include <functional>
#include <string>
#include <vector>

#include "Sim.h"
#include "platform/Platform.h"
#include "serial/SerialPort.h"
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

// The Sim's modem as the device under a port. Like a UART without a FIFO of
// its own, it hands each byte to the receive side as it comes due; a byte
// that finds the ring full is lost.
class SimulatedLine : public SerialLine {
 public:
  explicit SimulatedLine(Sim& sim) : sim_(sim) {}

  // The time the line stamps and paces with, and how it lets time pass while
  // a send waits for the far end's XON.
  void useTime(std::function<double()> now, std::function<void(double)> wait);
  double now() const { return clock_ ? clock_() : movedTo_; }
  // The modem's events up to `now`; without a clock, `now` is the line's time.
  void moveTo(double now);
  // What came due and found no room in the ring: lost, but its XON and XOFF act.
  void loseWhatIsDue();

  bool open(int port, const LineFormat& format) override;
  void close() override { port_ = 0; }
  bool pull() override;
  bool up() const override { return port_ != 0; }
  bool writeFlowByte(unsigned char byte) override;
  bool tryWrite(unsigned char byte) override;
  bool wakesForRoom() const override { return false; }
  int heldSendRecheckMs() const override;
  int goneSendResult() const override { return serialerror::none; }
  bool checkCarrierLost() override { return carrierKnownLost(); }
  // Known at once: the modem is right here.
  bool carrierKnownLost() const override { return lastPort_ != sim_.world().modemOnPort || !sim_.carrier(); }
  void setDtr(bool raised) override;
  int waitHandle() const override { return -1; }
  int recheckWithinMs() const override { return -1; }
  std::string quietLineDetail() const override { return {}; }
  std::string deviceOf(int) const override { return {}; }
  long bytesLost() const override { return lost_; }
  int refuse(int number, const std::string& reason) override;
  long nowMs() const override;
  short waitForLine(short events, KeyWatch* keys, int milliseconds) override;

  // One sendText of the port begins and ends: its bytes make one SentText.
  void beginText() { text_.clear(); }
  void endText();

  // What the tests read.
  const std::vector<SentText>& sent() const { return sent_; }
  const std::vector<DtrChange>& dtrHistory() const { return dtr_; }
  int openCount(int port) const { return port >= 1 && port <= 4 ? opens_[port] : 0; }
  int openedPort() const { return port_; }
  int lastOpenedPort() const { return lastPort_; }
  const LineFormat& lastFormat() const { return format_; }
  CarrierWatch carrierWatch() const;
  int waitingCount() const { return serialRingSize - receive().room(); }
  bool xoffSent() const { return receive().holdingFarEnd(); }
  bool heldByXoff() const { return receive().heldByFarEnd(); }
  long flowControlBytes() const { return flowBytes_; }

 private:
  bool onModem() const { return port_ != 0 && port_ == sim_.world().modemOnPort; }
  std::size_t handOverDue(std::size_t most);

  Sim& sim_;
  std::function<double()> clock_;
  std::function<void(double)> wait_;
  double movedTo_ = 0;
  int port_ = 0;
  int lastPort_ = 0;
  LineFormat format_;  // of the last open
  int dtrLevel_ = 1;
  std::string due_;  // bytes on their way from the Sim, reused
  std::string text_;  // of the sendText under way
  double textTime_ = 0;
  std::vector<SentText> sent_;
  std::vector<DtrChange> dtr_;
  int opens_[5] = {0, 0, 0, 0, 0};
  long lost_ = 0;
  long flowBytes_ = 0;
};

class SimulatedSerial : private OwnedLine<SimulatedLine>, public SerialPort {
 public:
  // The program's own ring and flow-control counts.
  static constexpr int ringSize = serialRingSize;
  static constexpr int xoffAbove = burolink::xoffAbove;
  static constexpr int xonBelow = burolink::xonBelow;

  explicit SimulatedSerial(Sim& sim);

  // The clock the driver stamps and paces with, and the wait that lets it
  // move on (which must come back through advance); without them, the time
  // of the last advance, and a wait that advances the line itself.
  void useTime(std::function<double()> now, std::function<void(double)> wait);
  // Moves the line on to `now`: modem events, and what came due into the
  // ring, the far end stopped once it fills.
  void advance(double now);

  void closePort() override;
  int sendText(const std::string& text) override;

  // What the tests read.
  const std::vector<SentText>& sent() const { return line.sent(); }
  std::string sentOn(int port) const;  // every byte sent on that port, in order
  std::string allSent() const;         // every byte sent on any port, in order
  const std::vector<DtrChange>& dtrHistory() const { return line.dtrHistory(); }
  int openCount(int port) const { return line.openCount(port); }
  int closeCount() const { return closes_; }  // every call, also with no port open
  int openedPort() const { return line.openedPort(); }
  int lastOpenedPort() const { return line.lastOpenedPort(); }
  long lastSpeed() const { return line.lastFormat().speed; }
  const LineFormat& lastFormat() const { return line.lastFormat(); }
  CarrierWatch carrierWatch() const { return line.carrierWatch(); }
  int waitingCount() const { return line.waitingCount(); }
  long overruns() const { return line.bytesLost(); }  // bytes lost to a full ring
  bool xoffSent() const { return line.xoffSent(); }
  bool heldByXoff() const { return line.heldByXoff(); }
  long flowControlBytes() const { return line.flowControlBytes(); }  // XON/XOFF the driver sent

 private:
  int closes_ = 0;
};

}  // namespace burolink
