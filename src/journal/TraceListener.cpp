#include "journal/TraceListener.h"

#include "call/Waits.h"

namespace burolink {

void TraceListener::note(const std::string& text) { noteProgress(trace_, text, startTime(clock_)); }

void TraceListener::message(const std::string& text) {
  note(text);
  face_.message(text);
}

void TraceListener::outcome(const std::string& text) {
  note(text);
  face_.outcome(text);
}

// Noted before the face waits for the operator: that wait is not the call's.
void TraceListener::failure(const std::string& text, const LineFailure& failure) {
  note(text);
  face_.failure(text, failure);
}

}  // namespace burolink
