#pragma once
// The bureaus' side of the modem's connection: the dial-in conversation of the
// service called, its report stream held by XOFF until XON, and what each
// service saw over all calls.
#include <cstddef>
#include <deque>
#include <string>

#include "BureauScript.h"
#include "LinePacer.h"
#include "Sim.h"

namespace burolink {

class BureauService {
 public:
  BureauService(SimWorld& world, LinePacer& line) : world_(world), line_(line) {}

  void start(Bureau kind);  // a connection to this service
  void end();               // the connection is gone
  void receiveByte(double now, unsigned char c);

  // When the next prompt, refusal or report start is due; infinity when none.
  double nextDue() const;
  void deliverNext();  // hands the due answer to the line

  bool streamFlowing() const;
  bool dropReached() const;  // the report has given the bytes it may before its carrier drops
  // Appends up to max report bytes, never past the drop.
  std::size_t pull(std::string& to, std::size_t max);

  Bureau kind() const { return c_.kind; }
  const BureauSetup& setup() const { return world_.bureau(c_.kind); }
  BureauLog& log(Bureau kind) { return logs_[static_cast<int>(kind)]; }
  const BureauLog& log(Bureau kind) const { return logs_[static_cast<int>(kind)]; }

 private:
  struct Pending {
    double due;
    std::string text;
    bool report;
  };
  // One connection.
  struct Connection {
    Bureau kind = Bureau::equifax;
    int step = wakeStep;
    int answers = 0;    // answers scheduled, for withholdStep
    bool deaf = false;  // a withheld answer: the service says nothing more
    std::string line;
    std::deque<Pending> pending;
    bool streaming = false;
    bool reportPhase = false;  // the inquiry was accepted: XOFF/XON now pace the report
    bool held = false;
    std::string stream;
    std::size_t pos = 0;
  };

  void schedule(double due, const std::string& text, bool report);
  void lineDone(double now);

  SimWorld& world_;
  LinePacer& line_;
  BureauLog logs_[3];
  Connection c_;
};

}  // namespace burolink
