#pragma once
// The line from the modem to the program in virtual time: the modem's own
// bytes (echo, results) queue here, the report streams from its source, and
// both go out no faster than the line's pace.
#include <cstddef>
#include <limits>
#include <string>

#include "Sim.h"

namespace burolink {

constexpr double simNever = std::numeric_limits<double>::infinity();

// Bytes per second towards the program; 0: no limit. The line's pace (from the
// port's speed unless set), capped by CONNECT's speed and the service's own pace
// while connected.
double pacedRate(const SimWorld& world, long portSpeed, bool connected, long serviceBytesPerSecond);

// What streams behind the queue: the report of the connected service.
class PacedSource {
 public:
  virtual double bytesPerSecond() const = 0;  // 0: no limit
  virtual bool streamFlowing() const = 0;
  // Appends up to max stream bytes; 0 when the call ended instead.
  virtual std::size_t pullStream(double now, std::string& to, std::size_t max) = 0;

 protected:
  ~PacedSource() = default;
};

class LinePacer {
 public:
  explicit LinePacer(PacedSource& source) : source_(source) {}

  void send(double at, const std::string& text);  // queues bytes for the program
  void sourceReady(double at);  // the stream may flow again from `at` on
  void discard();               // DTR dropped: what was on its way is lost
  std::size_t take(double now, std::string& to, std::size_t max);
  // When the next byte is due; infinity when nothing waits.
  double nextByteDue(double now) const;

 private:
  bool queueEmpty() const { return outPos_ >= out_.size(); }
  std::size_t takeUnpaced(double now, std::string& to, std::size_t max);

  PacedSource& source_;
  std::string out_;
  std::size_t outPos_ = 0;
  double nextByte_ = 0;
};

}  // namespace burolink
