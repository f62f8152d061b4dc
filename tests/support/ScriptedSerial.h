#pragma once
// A serial driver for tests that plays a modem's (or a bureau's) side of the
// conversation from a short script, in virtual time, and logs everything the
// program did to the line.
//
//   ScriptedSerial serial;
//   TestPlatform t(&serial);
//   serial.useClock(t.clock);
//   serial.expect("at\r\n").onPort(2).reply("at\r\r\nOK\r\n", 0.2);
//   serial.expect("ATDT").reply("BUSY\r\n", 2).times(2);
//   serial.expect("ATDT").reply("CONNECT 2400\r\n", 5).carrier(true, 5);
//   serial.whenOpened().reply("-ON", 3);
//   serial.at(12.5).carrier(false);
//   serial.failOpen(1, serialerror::noSuchDevice);
//   serial.expect("at\r\n").vanish(serialerror::ioError, 1);  // unplugged
//   serial.makePool(2);                                  // every port two lines
//   serial.lineBusy(1, serialerror::portInUse, 30);      // line 1 held until 30 s
//   serial.expect("ATZ").onLine(2).reply("OK\r\n");
//
// A rule fires when its trigger has appeared in what the program sent on the
// port since the port was opened (or since the rule last fired); when several
// rules complete on the same byte, the first one listed that has uses left
// fires and the others start looking afresh. Replies go out at the trigger
// time plus their delay, and only while that same port stays open. Times are
// the virtual clock's seconds since the test began.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "modem/TextMatcher.h"
#include "platform/Platform.h"

namespace burolink {

class VirtualClock;

struct SerialEvent {
  enum Kind { open, openFailed, close, send, sendFailed, dtr, flush, watch };
  Kind kind;
  double time;
  int port;
  std::string text;  // the bytes of a send
  long value = 0;    // DTR level, watch mode (its number), the speed of an open, a failure number
  int line = 1;      // the line of a pool it was on
};

class ScriptedSerial : public SerialDriver {
 public:
  ScriptedSerial() = default;
  explicit ScriptedSerial(VirtualClock& clock) : clock_(&clock) {}
  void useClock(VirtualClock& clock) { clock_ = &clock; }

  // Script. Each of these starts a new rule; the calls after it refine it.
  ScriptedSerial& expect(const std::string& sent);
  ScriptedSerial& whenOpened();
  ScriptedSerial& at(double time);
  ScriptedSerial& onPort(int port);
  ScriptedSerial& onLine(int line);  // a pool's line only
  ScriptedSerial& reply(const std::string& bytes, double delay = 0);
  // Like reply, one byte after another, `gap` seconds apart.
  ScriptedSerial& replySpaced(const std::string& bytes, double delay, double gap);
  ScriptedSerial& carrier(bool present, double delay = 0);
  // The device goes away: the driver reports the failure number, the carrier
  // is lost, nothing more arrives and sends fail until the next open.
  ScriptedSerial& vanish(int number, double delay = 0);
  ScriptedSerial& times(int uses);
  ScriptedSerial& always() { return times(-1); }

  void failOpen(int port, int number);
  void failSend(int port, int number);
  // Every port becomes a pool of this many lines, named "line1", "line2" ...
  void makePool(int lines) { poolLines_ = lines; }
  // Opening the line fails with this number until the time (for ever by default).
  void lineBusy(int line, int number, double until = 1e18);
  // Off: a DTR drop does not take the carrier down.
  bool dtrDropEndsCarrier = true;
  // Called at every closePort, before it acts: lets a test look at the
  // screen at that moment.
  std::function<void()> onClosePort;
  // Called after each event is logged: the screen as the program touched the line.
  std::function<void(const SerialEvent&)> onEvent;

  // SerialDriver
  int openPort(int port, const LineFormat& format) override;
  void closePort() override;
  void flushInput() override;
  int dataWaiting() override;
  int readChar() override;
  int sendText(const std::string& text) override;
  void setCarrierWatch(CarrierWatch watch) override;
  int carrierLost() override;
  void setDtr(bool raised) override;
  bool isOpen() const override { return openPort_ != 0; }
  std::string deviceOf(int port) const override;
  int lineCount(int port) const override { return port >= 1 && port <= 4 ? poolLines_ : 1; }
  void chooseLine(int port, int line) override;
  std::string deviceOfLine(int port, int line) const override;
  int chosenLine() const { return line_; }
  int lastError() const override { return lastError_; }
  // What failureDetail tells while a failure stands.
  std::string detail;
  std::string failureDetail() const override { return lastError_ != 0 ? detail : std::string(); }
  // What quietLineDetail tells: why nothing came, as a driver would know.
  std::string quietDetail;
  std::string quietLineDetail() const override { return quietDetail; }

  // Log queries.
  std::vector<SerialEvent> log;
  std::string sent(int port = 0) const;  // every byte sent, on one port or all
  std::vector<double> sendTimes(const std::string& text) const;  // sends of exactly this text
  int count(SerialEvent::Kind kind) const;
  int opens() const { return count(SerialEvent::open); }
  int closes() const { return count(SerialEvent::close); }  // closes of an open port
  std::vector<int> portsOpened() const;
  // Every DTR setting: raised on open, then each setDtr while open.
  std::vector<SerialEvent> dtrChanges() const;
  bool carrier() const { return carrier_; }
  int dtr() const { return dtr_; }
  CarrierWatch watchMode() const { return watch_; }
  // The format of the last open that succeeded.
  const LineFormat& lastFormat() const { return format_; }
  std::size_t waitingBytes() { release(); return received_.size() - readAt_; }

 private:
  struct Action {
    double delay;
    std::string bytes;
    double gap = 0;
    int carrier = -1;  // -1 unchanged, 0 drop, 1 raise
    int failure = 0;   // the device vanishes with this number
  };
  struct Rule {
    int port = 0;  // 0: any port
    int line = 0;  // 0: any line
    std::string trigger;
    bool onOpen = false;
    double atTime = -1;
    int uses = 1;
    std::vector<Action> actions;
    TextMatcher matcher;
  };
  struct Pending {
    double time;
    std::uint64_t order;
    std::string bytes;
    int carrier;
    int failure;
  };

  double now() const;
  Rule& current();
  void fire(Rule& rule, double time);
  void release();
  void dropReceived();
  void watchSent(unsigned char byte);
  void record(SerialEvent::Kind kind, const std::string& text = {}, long value = 0);
  int failureFor(const std::vector<std::pair<int, int>>& table, int port) const;
  bool onThisLine(const Rule& rule, int port) const;

  VirtualClock* clock_ = nullptr;
  std::vector<Rule> rules_;
  std::vector<Pending> pending_;
  std::uint64_t nextOrder_ = 0;
  std::string received_;
  std::size_t readAt_ = 0;  // received_ before this has been read
  bool sorted_ = true;      // pending_ is in time order
  int vanished_ = 0;        // the failure number of a device gone away
  std::vector<std::pair<int, int>> openFailures_;
  std::vector<std::pair<int, int>> sendFailures_;
  int openPort_ = 0;
  int poolLines_ = 1;
  int line_ = 1;
  struct BusyLine {
    int line;
    int number;
    double until;
  };
  std::vector<BusyLine> busyLines_;
  int lastPort_ = 0;
  int lastError_ = 0;
  CarrierWatch watch_ = CarrierWatch::ignored;
  LineFormat format_;
  int dtr_ = 0;
  bool carrier_ = false;
};

}  // namespace burolink
