#pragma once
// The conversation of each bureau's dial-in service, step by step: which
// prompt it gives, how a received line ends, whether a line is accepted and
// what the service answers. Pure functions; the Sim drives them.
#include <string>

#include "Sim.h"

namespace burolink {

// Step 0 waits for the caller's CR; steps 1.. each take one line.
constexpr int wakeStep = 0;

// The first prompt, sent once the caller's CR arrived.
std::string firstPrompt(Bureau kind);
// The byte that ends the line of a step: 13 (CR) or 19 (DC3).
int lineEnd(Bureau kind, int step);
// Number of line steps before the report.
int lineSteps(Bureau kind);

struct LineVerdict {
  bool accepted = false;
  bool startsReport = false;  // accepted and the report follows
  std::string reply;          // the next prompt, or the refusal
};

// Judges one received line (terminator cut, leading CR/LF cut) of a step and
// notes what it learnt in the log.
LineVerdict judgeLine(const BureauSetup& setup, BureauLog& log, int step, const std::string& line);

// The bytes of the report as they go on the line: body with the faults of the
// set-up worked in, then the end marker and the trailer.
std::string reportStream(const BureauSetup& setup);

}  // namespace burolink
