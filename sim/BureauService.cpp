/*
 * Runs the service's end of a connection. Caller bytes enter through receiveByte, which gathers a
 * line for lineDone to have judged; the answer is queued with its due time. The driver asks
 * nextDue and calls deliverNext, which passes text to the line or opens the report stream that
 * pull then drains. start resets the connection for each call, while the logs carry on across
 * calls.
 */
#include "BureauService.h"

#include <algorithm>

#include "system/Ascii.h"

namespace burolink {

void BureauService::start(Bureau kind) {
  c_ = Connection{};
  c_.kind = kind;
  BureauLog& l = log(kind);
  ++l.calls;
  l.signedOn = false;
  l.reportBytesSent = 0;
  l.reportComplete = false;
  l.eotReceived = false;
}

// Queued answers vanish with the connection, and kind() falls back to its default, so read the
// kind before calling this.
void BureauService::end() { c_ = Connection{}; }

// The first prompt is answer 1, so withholdStep 2 swallows the reply to the first accepted line
// and everything scheduled after it.
void BureauService::schedule(double due, const std::string& text, bool report) {
  ++c_.answers;
  if (setup().withholdStep == c_.answers) c_.deaf = true;
  if (c_.deaf) return;
  c_.pending.push_back(Pending{due, text, report});
}

void BureauService::receiveByte(double now, unsigned char c) {
  BureauLog& l = log(c_.kind);
  if (c == 4 && c_.reportPhase) l.eotReceived = true;
  if (c_.reportPhase) {
    if (c == ascii::dc3 && !setup().ignoreXoff) c_.held = true;
    if (c == ascii::dc1 && c_.held) {
      // Ready while still held: the report resumes at the line's pace from
      // now, not in one burst for the time it was held.
      line_.sourceReady(now);
      c_.held = false;
    }
    return;
  }
  if (c_.step == wakeStep) {
    if (c == '\r' || c == '\n') {
      c_.step = 1;
      schedule(now + setup().promptDelay, setup().noise + firstPrompt(c_.kind), false);
    }
    return;
  }
  if (c == lineEnd(c_.kind, c_.step)) {
    lineDone(now);
    return;
  }
  // A caller ending lines with CR LF would otherwise carry the LF into the next line.
  if (lineEnd(c_.kind, c_.step) == 13 && c == '\n') return;
  // Bytes past 65536 are dropped until the line end arrives, which bounds the memory.
  if (c_.line.size() < 65536) c_.line += static_cast<char>(c);
}

void BureauService::lineDone(double now) {
  std::string line = c_.line;
  c_.line.clear();
  std::size_t start = line.find_first_not_of("\r\n");
  line = start == std::string::npos ? "" : line.substr(start);
  if (line.empty()) return;  // a wake-up
  BureauLog& l = log(c_.kind);
  l.lines.push_back(line);
  if (c_.deaf) return;
  LineVerdict verdict = judgeLine(setup(), l, c_.step, line);
  if (!verdict.accepted) {
    // Queued without schedule, so a refusal does not count as an answer for withholdStep. The step
    // stays, and the caller may send the line again.
    c_.pending.push_back(Pending{now + setup().promptDelay, verdict.reply, false});
    return;
  }
  if (verdict.startsReport) {
    // Set before the report is due, so an XOFF during reportDelay already holds it.
    c_.reportPhase = true;
    schedule(now + setup().reportDelay, "", true);
  } else {
    ++c_.step;
    schedule(now + setup().promptDelay, setup().noise + verdict.reply, false);
  }
}

double BureauService::nextDue() const {
  return c_.pending.empty() ? simNever : c_.pending.front().due;
}

// Needs a queued answer: front() on an empty deque is undefined.
void BureauService::deliverNext() {
  Pending p = c_.pending.front();
  c_.pending.pop_front();
  if (!p.report) {
    line_.send(p.due, p.text);
    return;
  }
  line_.sourceReady(p.due);
  c_.stream = reportStream(setup());
  c_.pos = 0;
  c_.streaming = true;
}

bool BureauService::streamFlowing() const {
  return c_.streaming && !c_.held && !c_.deaf && c_.pos < c_.stream.size();
}

bool BureauService::dropReached() const {
  long dropAt = setup().dropAfterBytes;
  return dropAt >= 0 && log(c_.kind).reportBytesSent >= dropAt;
}

std::size_t BureauService::pull(std::string& to, std::size_t max) {
  BureauLog& l = log(c_.kind);
  std::size_t k = std::min(max, c_.stream.size() - c_.pos);
  long dropAt = setup().dropAfterBytes;
  // With 40 allowed and 10 sent, at most 30 more go out. The count thus cannot pass dropAt, which
  // keeps this subtraction from going negative before the cast.
  if (dropAt >= 0) k = std::min(k, static_cast<std::size_t>(dropAt - l.reportBytesSent));
  to.append(c_.stream, c_.pos, k);
  c_.pos += k;
  l.reportBytesSent += static_cast<long>(k);
  if (c_.pos == c_.stream.size()) l.reportComplete = true;
  return k;
}

}  // namespace burolink
