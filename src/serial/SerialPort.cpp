#include "serial/SerialPort.h"

#include <poll.h>

#include <algorithm>

#include "system/Signals.h"

namespace burolink {

namespace {

constexpr int waitSliceMs = 5;
constexpr int dropped = -1;  // sendByte: the rest of the text goes unsent, and that is no failure

}  // namespace

SerialPort::SerialPort(SerialLine& line, const SerialSettings& settings)
    : line_(line), sendLimitMs_(settings.sendLimitMs), receive_(settings.carrierRecheckMs) {
  line_.attach(receive_, *this);
}

SerialPort::~SerialPort() { closePort(); }

int SerialPort::openPort(int port, const LineFormat& format) {
  if (open_) closePort();
  // Ready before the line: a line reached at once already receives.
  receive_.open(usesXonXoff(format.flowControl), format.carrierWatch);
  open_ = line_.open(port, format);
  return line_.lastError();
}

void SerialPort::closePort() {
  if (!open_) return;
  line_.close();
  open_ = false;
  receive_.close();
}

bool SerialPort::pullInput() {
  bool up = line_.pull();
  receive_.holdFarEndIfFull(*this);
  return up;
}

void SerialPort::flushInput() {
  if (!open_) return;
  line_.purgeReceived();
  receive_.flush(*this);
}

int SerialPort::dataWaiting() {
  if (!open_) return 0;
  // The line moves on only while the program is not being ended.
  if (!signals::pendingTermination()) line_.advance();
  return receive_.dataWaiting(*this);
}

int SerialPort::readChar() { return open_ ? receive_.readChar(*this) : 0; }

int SerialPort::readBlock(unsigned char* into, int most) {
  if (!open_) return 0;
  if (!signals::pendingTermination()) line_.advance();
  return receive_.readBlock(*this, into, most);
}

void SerialPort::putBack(const unsigned char* bytes, int count) { receive_.putBack(bytes, count); }

void SerialPort::keepReceiving() {
  if (open_ && line_.up()) receive_.keepReceiving(*this);
}

int SerialPort::sendText(const std::string& text) {
  if (!open_) return serialerror::none;
  line_.advance();
  for (char c : text) {
    int result = sendByte(static_cast<unsigned char>(c));
    if (result == dropped) return serialerror::none;
    if (result == serialerror::transmitTimeout) return line_.refuse(result, "the line took nothing to send in time");
    if (result != serialerror::none) {
      line_.noteError(result);
      return result;
    }
  }
  return serialerror::none;
}

int SerialPort::sendByte(unsigned char byte) {
  if (line_.keepUntilReady(byte)) return serialerror::none;
  const long deadline = line_.nowMs() + sendLimitMs_;
  for (;;) {
    pullInput();  // an XOFF or XON may have come in
    if (!line_.up()) {
      if (receive_.carrierWatched()) return dropped;
      int result = line_.goneSendResult();
      return result == serialerror::none ? dropped : result;
    }
    if (!receive_.heldByFarEnd() && line_.tryWrite(byte))
      return receive_.carrierWatched() && line_.checkCarrierLost() ? dropped : serialerror::none;
    if (!line_.up()) continue;
    if (receive_.carrierWatched() && line_.checkCarrierLost()) return dropped;
    // The program is being ended: the rest of the text no longer matters,
    // and the shutdown must not wait out the send bound.
    if (signals::pendingTermination()) return dropped;
    // ESC while the line is held: the rest of the text is given up and the
    // key left to the call's own wait, which ends the call as ESC does.
    if (keys_ && keys_->escapeWaiting()) return dropped;
    const long left = deadline - line_.nowMs();
    if (left <= 0) return serialerror::transmitTimeout;
    // Held by an XOFF, only a received byte, a key or the carrier changes anything.
    const bool held = receive_.heldByFarEnd();
    long slice = waitSliceMs;
    if (held) {
      int recheck = line_.heldSendRecheckMs();
      slice = recheck < 0 ? left : recheck;
    }
    // A full ring leaves the bytes in the line and simply sleeps.
    short events = static_cast<short>((receive_.room() > 0 ? POLLIN : 0) | (!held && line_.wakesForRoom() ? POLLOUT : 0));
    short seen = line_.waitForLine(events, keys_, static_cast<int>(std::min(left, slice)));
    // Unread, a hang-up would wake every later sleep at once.
    if (seen & (POLLHUP | POLLERR | POLLNVAL) && !(seen & POLLIN)) line_.checkCarrierLost();
  }
}

void SerialPort::setCarrierWatch(CarrierWatch watch) { receive_.setCarrierWatch(watch); }

int SerialPort::carrierLost() {
  // A line that went away is known at once (the line keeps that).
  if (open_ && receive_.carrierCheckDue()) {
    line_.advance();
    line_.checkCarrierLost();
  }
  return line_.carrierKnownLost() ? 1 : 0;
}

void SerialPort::setDtr(bool raised) {
  if (open_) line_.setDtr(raised);
}

}  // namespace burolink
