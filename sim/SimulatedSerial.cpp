#include "SimulatedSerial.h"

#include <limits>

namespace burolink {

namespace {
constexpr char xon = static_cast<char>(xonByte);
constexpr char xoff = static_cast<char>(xoffByte);
}  // namespace

SimulatedSerial::SimulatedSerial(Sim& sim) : sim_(sim) {}

double SimulatedSerial::now() const { return clock_ ? clock_() : lastAdvance_; }

bool SimulatedSerial::lineUp() const { return lastPort_ == sim_.world().modemOnPort; }

void SimulatedSerial::advance(double now) {
  lastAdvance_ = now;
  sim_.advance(now);
  pullFromModem(now);
}

void SimulatedSerial::pullFromModem(double now) {
  if (port_ == 0 || port_ != sim_.world().modemOnPort) {
    std::string lost;  // nobody listens on the modem's port
    sim_.take(now, lost, std::numeric_limits<std::size_t>::max());
    return;
  }
  const bool xonXoff = usesXonXoff(format_.flowControl);
  std::string byte;
  while (byte.clear(), sim_.take(now, byte, 1) == 1) {
    char c = byte[0];
    if (xonXoff && (c == xon || c == xoff)) {
      farXoff_ = c == xoff;
      if (!farXoff_ && !held_.empty()) {
        std::string text;
        text.swap(held_);
        sendNow(text);
      }
      continue;
    }
    if (static_cast<int>(ring_.size()) >= ringSize) {
      ++overruns_;
      continue;
    }
    ring_.push_back(static_cast<unsigned char>(c));
    if (xonXoff && !weSentXoff_ && static_cast<int>(ring_.size()) > xoffAbove) {
      weSentXoff_ = true;
      ++flowBytes_;
      sim_.receive(now, std::string(1, xoff));
    }
  }
}

int SimulatedSerial::openPort(int port, const LineFormat& format) {
  if (port < 1 || port > 4) return error_ = serialerror::badPortNumber;
  if (sim_.world().openError[port] != 0) return error_ = sim_.world().openError[port];
  if (port_ != 0) closePort();
  error_ = 0;
  port_ = port;
  lastPort_ = port;
  format_ = format;
  watch_ = format.carrierWatch;
  ring_.clear();
  held_.clear();
  weSentXoff_ = false;
  farXoff_ = false;
  ++opens_[port];
  if (port == sim_.world().modemOnPort) sim_.setPortSpeed(format.speed);
  if (dtrLevel_ != 1) setDtr(true);
  return 0;
}

void SimulatedSerial::closePort() {
  ++closes_;
  if (port_ == 0) return;
  port_ = 0;
  ring_.clear();
  held_.clear();
  weSentXoff_ = false;
  farXoff_ = false;
}

void SimulatedSerial::flushInput() {
  ring_.clear();
  afterRead();
}

int SimulatedSerial::dataWaiting() {
  if (port_ == 0 || ring_.empty()) return 0;
  if (watch_ == CarrierWatch::watched && carrierLost()) return 0;
  return 1;
}

int SimulatedSerial::readChar() {
  if (ring_.empty()) return 0;
  int c = ring_.front();
  ring_.pop_front();
  afterRead();
  return c;
}

void SimulatedSerial::afterRead() {
  if (weSentXoff_ && static_cast<int>(ring_.size()) < xonBelow) {
    weSentXoff_ = false;
    ++flowBytes_;
    if (port_ == sim_.world().modemOnPort) sim_.receive(now(), std::string(1, xon));
  }
}

int SimulatedSerial::sendText(const std::string& text) {
  if (port_ == 0) return 0;
  if (farXoff_ || !held_.empty()) {
    held_ += text;
    return 0;
  }
  sendNow(text);
  return 0;
}

void SimulatedSerial::sendNow(const std::string& text) {
  double t = now();
  std::string went;
  for (char c : text) {
    if (watch_ == CarrierWatch::watched && carrierLost()) break;  // the rest is dropped
    went += c;
  }
  if (went.empty()) return;
  sent_.push_back(SentText{t, port_, went});
  if (port_ == sim_.world().modemOnPort) sim_.receive(t, went);
}

void SimulatedSerial::setCarrierWatch(CarrierWatch watch) { watch_ = watch; }

int SimulatedSerial::carrierLost() { return lineUp() && sim_.carrier() ? 0 : 1; }

void SimulatedSerial::setDtr(bool raised) {
  double t = now();
  dtrLevel_ = raised ? 1 : 0;
  dtr_.push_back(DtrChange{t, dtrLevel_});
  if (lineUp()) sim_.setDtr(t, dtrLevel_ == 1);
}

std::string SimulatedSerial::sentOn(int port) const {
  std::string all;
  for (const SentText& s : sent_) {
    if (s.port == port) all += s.text;
  }
  return all;
}

std::string SimulatedSerial::allSent() const {
  std::string all;
  for (const SentText& s : sent_) all += s.text;
  return all;
}

}  // namespace burolink
