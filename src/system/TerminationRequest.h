#pragma once
// Thrown out of the idle wait once a signal asked the program to end and the
// line is hung up. The stack unwinds to the entry, so every owner on the way
// gives back what it holds (a port, a lock, a file) and the entry restores
// the terminal as on any other end. Not a std::exception on purpose: a
// handler for ordinary failures must not take it for one.

namespace burolink {

class TerminationRequest {
 public:
  explicit TerminationRequest(int signalNumber) : signalNumber_(signalNumber) {}
  int signalNumber() const { return signalNumber_; }
  // What a shell expects of a process ended by this signal.
  int exitStatus() const { return 128 + signalNumber_; }

 private:
  int signalNumber_;
};

}  // namespace burolink
