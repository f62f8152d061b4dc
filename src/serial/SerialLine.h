#pragma once
// What one kind of device under a serial port does for itself: open and
// close it, move what it holds into the port's receive side, write a byte,
// DTR, the carrier, its wait handle, and its failures in the operator's
// words. Everything alike (the ring, XON/XOFF, the held send, the carrier
// watch) is the port's (SerialPort).
#include <string>

#include "platform/LineFormat.h"
#include "platform/Platform.h"
#include "serial/ReceiveSide.h"
#include "system/MonotonicClock.h"
#include "terminal/KeyWatch.h"

namespace burolink {

class SerialLine {
 public:
  // The port the line sits under: its receive side, and its way of pulling
  // (which also stops the far end once the ring fills).
  void attach(ReceiveSide& receive, ReceiveHooks& port) {
    receive_ = &receive;
    port_ = &port;
  }

  // True when the port counts as open from now on (a line still being
  // reached may yet fail); lastError says why when not, or why already.
  virtual bool open(int port, const LineFormat& format) = 0;
  virtual void close() = 0;
  // A line that is reached step by step moves on a little.
  virtual void advance() {}
  // What the line holds, into the receive side (take); false once it has gone.
  virtual bool pull() = 0;
  // The line is there to be written and read.
  virtual bool up() const = 0;
  // One XON or XOFF out at once, even while the far end holds us.
  virtual bool writeFlowByte(unsigned char byte) = 0;
  // A line not ready for data yet keeps the byte for when it is: true then.
  virtual bool keepUntilReady(unsigned char byte) {
    (void)byte;
    return false;
  }
  // Writes the byte if the line has room for it now.
  virtual bool tryWrite(unsigned char byte) = 0;
  // Whether the wait handle wakes when the line has room again; if not, a
  // send waiting for room looks again in short slices.
  virtual bool wakesForRoom() const = 0;
  // How long a send held by an XOFF may sleep before the line is asked
  // again; -1 when only what the line or the keys bring changes anything.
  virtual int heldSendRecheckMs() const { return -1; }
  // What a send that finds the line gone reports, 0 to drop the text silently.
  virtual int goneSendResult() const = 0;
  // The far end's own buffers of received bytes are emptied, where it has any.
  virtual void purgeReceived() {}
  // Asks the line now; true when the carrier is lost.
  virtual bool checkCarrierLost() = 0;
  // The carrier as last seen, without asking the line.
  virtual bool carrierKnownLost() const = 0;
  virtual void setDtr(bool raised) = 0;
  virtual int waitHandle() const = 0;
  virtual int recheckWithinMs() const = 0;
  virtual std::string quietLineDetail() const = 0;
  virtual std::string deviceOf(int port) const = 0;
  virtual long bytesLost() const { return 0; }

  // The line's clock, in milliseconds, and one sleep on it: at most the
  // given time, until the line (for the poll events asked), the keys or a
  // signal wakes it; the line's poll events, 0 when it was not what woke the
  // wait. Real time for a device or a socket; a simulated line keeps its own.
  virtual long nowMs() const { return monotonicMs(); }
  virtual short waitForLine(short events, KeyWatch* keys, int milliseconds) {
    return waitForLineOrKeys(waitHandle(), events, keys, milliseconds);
  }

  int lastError() const { return lastError_; }
  std::string failureDetail() const { return detail_; }
  // A failure told with the port, the line's device or address and the reason.
  virtual int refuse(int number, const std::string& reason) = 0;
  // A failure whose words are already told, or that has none.
  void noteError(int number) { lastError_ = number; }

 protected:
  ~SerialLine() = default;
  ReceiveSide& receive() const { return *receive_; }
  // Pulls as the port does, stopping the far end once the ring fills.
  bool pullThroughPort() { return port_->pullInput(); }

  int lastError_ = serialerror::none;
  std::string detail_;  // the last failure, told as failureDetail says

 private:
  ReceiveSide* receive_ = nullptr;
  ReceiveHooks* port_ = nullptr;
};

}  // namespace burolink
