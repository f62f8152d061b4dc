#include "SimulatedSerial.h"

#include <cmath>
#include <limits>

#include "serial/PortFailure.h"

namespace burolink {

namespace {

// A send held by the far end looks again after one tick of the PC clock.
constexpr int heldSendSliceMs = 55;
constexpr std::size_t everything = std::numeric_limits<std::size_t>::max();

}  // namespace

void SimulatedLine::useTime(std::function<double()> now, std::function<void(double)> wait) {
  clock_ = std::move(now);
  wait_ = std::move(wait);
}

void SimulatedLine::moveTo(double now) {
  movedTo_ = now;
  sim_.advance(now);
}

// Up to `most` bytes that are due, into the ring; how many came.
std::size_t SimulatedLine::handOverDue(std::size_t most) {
  due_.clear();
  std::size_t came = sim_.take(now(), due_, most);
  // Nobody listens on a port without the modem: what it sends is lost unseen.
  if (onModem() && came > 0) {
    lost_ += receive().take(reinterpret_cast<const unsigned char*>(due_.data()), static_cast<long>(due_.size()));
  }
  return came;
}

void SimulatedLine::loseWhatIsDue() { handOverDue(everything); }

bool SimulatedLine::open(int port, const LineFormat& format) {
  if (port < 1 || port > 4) {
    noteError(serialerror::badPortNumber);
    return false;
  }
  if (sim_.world().openError[port] != serialerror::none) {
    noteError(sim_.world().openError[port]);
    return false;
  }
  noteError(serialerror::none);
  detail_.clear();
  port_ = port;
  lastPort_ = port;
  format_ = format;
  ++opens_[port];
  if (onModem()) sim_.setPortSpeed(format.speed);
  if (dtrLevel_ != 1) setDtr(true);  // opening the device raises DTR
  return true;
}

bool SimulatedLine::pull() {
  if (!onModem()) {
    loseWhatIsDue();
    return up();
  }
  // Flow bytes take no room: the line is asked again while the ring has some.
  while (receive().room() > 0 && handOverDue(static_cast<std::size_t>(receive().room())) > 0) {
  }
  return true;
}

bool SimulatedLine::writeFlowByte(unsigned char byte) {
  ++flowBytes_;
  if (onModem()) sim_.receive(now(), std::string(1, static_cast<char>(byte)));
  return true;
}

bool SimulatedLine::tryWrite(unsigned char byte) {
  // A device that watches its carrier refuses to write once it has dropped.
  if (receive().carrierWatched() && carrierKnownLost()) return false;
  if (text_.empty()) textTime_ = now();
  text_ += static_cast<char>(byte);
  if (onModem()) sim_.receive(now(), std::string(1, static_cast<char>(byte)));
  return true;
}

int SimulatedLine::heldSendRecheckMs() const { return heldSendSliceMs; }

void SimulatedLine::setDtr(bool raised) {
  double t = now();
  dtrLevel_ = raised ? 1 : 0;
  dtr_.push_back(DtrChange{t, dtrLevel_});
  if (lastPort_ == sim_.world().modemOnPort) sim_.setDtr(t, raised);
}

int SimulatedLine::refuse(int number, const std::string& reason) {
  noteError(number);
  detail_ = portFailureText(port_, "the simulated modem", reason);
  return number;
}

long SimulatedLine::nowMs() const { return std::lround(now() * 1000.0); }

short SimulatedLine::waitForLine(short events, KeyWatch* keys, int milliseconds) {
  (void)events;
  (void)keys;
  wait_(milliseconds / 1000.0);
  return 0;
}

void SimulatedLine::endText() {
  if (!text_.empty()) sent_.push_back(SentText{textTime_, port_, text_});
  text_.clear();
}

CarrierWatch SimulatedLine::carrierWatch() const {
  return receive().carrierWatched() ? CarrierWatch::watched : CarrierWatch::ignored;
}

SimulatedSerial::SimulatedSerial(Sim& sim) : OwnedLine<SimulatedLine>(sim), SerialPort(line, SerialSettings{}) {
  useTime(nullptr, nullptr);
}

void SimulatedSerial::useTime(std::function<double()> now, std::function<void(double)> wait) {
  if (!wait) wait = [this](double seconds) { advance(line.now() + seconds); };
  line.useTime(std::move(now), std::move(wait));
}

void SimulatedSerial::advance(double now) {
  line.moveTo(now);
  // The program waits meanwhile: the ring fills and the far end is stopped
  // as the port would do while the program is busy elsewhere.
  keepReceiving();
  line.loseWhatIsDue();
}

void SimulatedSerial::closePort() {
  ++closes_;
  SerialPort::closePort();
}

int SimulatedSerial::sendText(const std::string& text) {
  line.beginText();
  int result = SerialPort::sendText(text);
  line.endText();
  return result;
}

std::string SimulatedSerial::sentOn(int port) const {
  std::string all;
  for (const SentText& s : sent()) {
    if (s.port == port) all += s.text;
  }
  return all;
}

std::string SimulatedSerial::allSent() const {
  std::string all;
  for (const SentText& s : sent()) all += s.text;
  return all;
}

}  // namespace burolink
