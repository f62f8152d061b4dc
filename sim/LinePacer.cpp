/*
 * Merges queued modem bytes with the source's stream, queue first, and releases them by due time.
 * The source supplies the rate and may end its stream during a pull, so both are asked again as
 * bytes go out.
 */
#include "LinePacer.h"

#include <algorithm>

namespace burolink {

double pacedRate(const SimWorld& world, long portSpeed, bool connected, long serviceBytesPerSecond) {
  double line;
  if (world.lineBytesPerSecond < 0) {
    long speed = portSpeed > 0 ? portSpeed : 2400;
    if (connected && world.modem.connectSpeed > 0) speed = std::min(speed, world.modem.connectSpeed);
    // A byte costs ten bits on the line: a 9600 port with a 2400 CONNECT gives 240 bytes per
    // second.
    line = static_cast<double>(speed) / 10.0;
  } else {
    line = static_cast<double>(world.lineBytesPerSecond);
  }
  if (connected && serviceBytesPerSecond > 0) {
    double own = static_cast<double>(serviceBytesPerSecond);
    line = line > 0 ? std::min(line, own) : own;
  }
  return line;
}

void LinePacer::sourceReady(double at) {
  // After idle time the clock moves up to `at`; otherwise the silent seconds would count as credit
  // and the new bytes would come out in a burst.
  if (queueEmpty() && !source_.streamFlowing()) nextByte_ = std::max(nextByte_, at);
}

void LinePacer::send(double at, const std::string& text) {
  if (text.empty()) return;
  sourceReady(at);
  // Erasing only when over half is spent keeps the cost of moving the remainder low.
  if (outPos_ > 4096 && outPos_ * 2 > out_.size()) {
    out_.erase(0, outPos_);
    outPos_ = 0;
  }
  out_ += text;
}

void LinePacer::discard() {
  out_.clear();
  outPos_ = 0;
}

// Without a pace the bytes go in blocks: a 10 MB report must not cost a call a byte.
std::size_t LinePacer::takeUnpaced(double now, std::string& to, std::size_t max) {
  std::size_t n = 0;
  while (n < max) {
    if (!queueEmpty()) {
      std::size_t k = std::min(max - n, out_.size() - outPos_);
      to.append(out_, outPos_, k);
      outPos_ += k;
      n += k;
      continue;
    }
    if (!source_.streamFlowing()) break;
    n += source_.pullStream(now, to, max - n);
  }
  return n;
}

std::size_t LinePacer::take(double now, std::string& to, std::size_t max) {
  if (source_.bytesPerSecond() <= 0) {
    std::size_t n = takeUnpaced(now, to, max);
    if (queueEmpty()) discard();
    return n;
  }
  std::size_t n = 0;
  while (n < max) {
    bool fromQueue = !queueEmpty();
    if (!fromQueue && !source_.streamFlowing()) break;
    double r = source_.bytesPerSecond();
    if (r > 0 && nextByte_ > now + 1e-9) break;
    if (fromQueue) {
      to += out_[outPos_++];
    } else if (source_.pullStream(now, to, 1) == 0) {
      continue;  // the carrier dropped: its NO CARRIER is in the queue now
    }
    ++n;
    // Counts on from the due time, not from now, so a late caller catches up: at 240 bytes per
    // second, 0.1 s of delay releases about 24 bytes.
    if (r > 0) nextByte_ += 1.0 / r;
  }
  if (queueEmpty()) discard();
  return n;
}

double LinePacer::nextByteDue(double now) const {
  if (queueEmpty() && !source_.streamFlowing()) return simNever;
  double r = source_.bytesPerSecond();
  return r > 0 ? std::max(nextByte_, now) : now;
}

}  // namespace burolink
