#include "serial/ReceiveSide.h"

#include "system/ByteScan.h"
#include "system/MonotonicClock.h"
#include "system/Signals.h"

namespace burolink {

namespace {

// While bytes wait in the ring, the line is asked for more only every so
// many passes: often enough for the XOFF, rarely enough to cost nothing.
constexpr int refillEveryPasses = 128;
constexpr int flushPasses = 64;

}  // namespace

void ReceiveSide::open(bool xonXoff, CarrierWatch watch) {
  ringClear(ring_);
  xonXoff_ = xonXoff;
  heldByFarEnd_ = false;
  xoffSent_ = false;
  drainsOnNextPass_ = false;
  carrierWatch_ = watch;
  nextCarrierCheckMs_ = 0;
  passesSinceRefill_ = 0;
  heldByLowCarrier_ = false;
}

void ReceiveSide::close() {
  ringClear(ring_);
  lineGone();
}

void ReceiveSide::lineGone() {
  heldByFarEnd_ = false;
  xoffSent_ = false;
}

long ReceiveSide::append(const unsigned char* bytes, long count) {
  long room = ringRoom(ring_);
  ringAppend(ring_, bytes, static_cast<int>(count < room ? count : room));
  return count < room ? 0 : count - room;
}

long ReceiveSide::take(const unsigned char* bytes, long count) {
  if (!xonXoff_) return append(bytes, count);
  // The flow bytes are rare: the runs between them go into the ring whole.
  const unsigned char* end = bytes + count;
  EitherByteScan flowBytes(end, xonByte, xoffByte);
  long lost = 0;
  for (const unsigned char* from = bytes; from < end;) {
    const unsigned char* flow = flowBytes.next(from);
    lost += append(from, flow - from);
    if (flow == end) break;
    heldByFarEnd_ = *flow == xoffByte;
    from = flow + 1;
  }
  return lost;
}

void ReceiveSide::holdFarEndIfFull(ReceiveHooks& line) {
  // A reader that empties the ring a block at a time decides after its take.
  if (!drainsOnNextPass_) holdFarEndNow(line);
}

void ReceiveSide::holdFarEndNow(ReceiveHooks& line) {
  if (xonXoff_ && !xoffSent_ && ring_.count > xoffAbove && line.sendFlowByte(xoffByte)) xoffSent_ = true;
}

void ReceiveSide::releaseFarEndIfDrained(ReceiveHooks& line) {
  if (xonXoff_ && xoffSent_ && ring_.count < xonBelow && line.sendFlowByte(xonByte)) xoffSent_ = false;
}

void ReceiveSide::keepReceiving(ReceiveHooks& line) {
  // Nobody will empty the ring soon: it fills, and the far end is stopped.
  drainsOnNextPass_ = false;
  line.pullInput();
}

bool ReceiveSide::watchedCarrierLost(ReceiveHooks& line) {
  bool lost = carrierWatched() && (carrierCheckDue() ? line.checkCarrierLost() : line.carrierKnownLost());
  if (lost && ring_.count > 0) heldByLowCarrier_ = true;
  return lost;
}

int ReceiveSide::dataWaiting(ReceiveHooks& line) {
  // A termination signal is acted on in the idle wait. Meanwhile nothing
  // more is taken from the line: the loop keeps what the ring holds, then
  // finds nothing and reaches that wait, however busy the line.
  if (signals::pendingTermination()) {
    if (carrierWatched() && line.carrierKnownLost()) return 0;
    return ring_.count > 0 ? 1 : 0;
  }
  if (ring_.count == 0 || ++passesSinceRefill_ >= refillEveryPasses) {
    passesSinceRefill_ = 0;
    line.pullInput();
  }
  if (watchedCarrierLost(line)) return 0;
  return ring_.count > 0 ? 1 : 0;
}

int ReceiveSide::readChar(ReceiveHooks& line) {
  drainsOnNextPass_ = false;  // a byte a pass: the early XOFF holds
  if (ring_.count == 0) line.pullInput();
  if (ring_.count == 0) return 0;
  int byte = ringPop(ring_);
  releaseFarEndIfDrained(line);
  return byte;
}

int ReceiveSide::readBlock(ReceiveHooks& line, unsigned char* into, int most) {
  if (most <= 0) return 0;
  // This pass takes a block: the far end is stopped only for what it leaves.
  drainsOnNextPass_ = true;
  if (signals::pendingTermination()) {
    // As dataWaiting: only what the ring holds, so the loop reaches its wait.
    if (carrierWatched() && line.carrierKnownLost()) return 0;
  } else {
    // The line is asked once a block, for all the ring has room for.
    passesSinceRefill_ = 0;
    line.pullInput();
    if (watchedCarrierLost(line)) return 0;
  }
  int taken = ringTake(ring_, into, most);
  holdFarEndNow(line);
  releaseFarEndIfDrained(line);
  return taken;
}

void ReceiveSide::putBack(const unsigned char* bytes, int count) {
  if (count > ringRoom(ring_)) count = ringRoom(ring_);
  ringPutBack(ring_, bytes, count);
}

void ReceiveSide::flush(ReceiveHooks& line) {
  for (int pass = 0; pass < flushPasses; ++pass) {
    ringClear(ring_);
    if (!line.pullInput() || ring_.count == 0) break;
  }
  ringClear(ring_);
  releaseFarEndIfDrained(line);
}

bool ReceiveSide::carrierCheckDue() {
  long now = monotonicMs();
  if (now < nextCarrierCheckMs_) return false;
  nextCarrierCheckMs_ = now + carrierRecheckMs_;
  return true;
}

}  // namespace burolink
