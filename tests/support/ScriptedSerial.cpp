/*
 * Plays the far end of a serial line from a list of rules. expect, whenOpened and at each start a
 * rule, and the calls chained after them add to the latest one. A rule that fires puts its actions
 * into pending_ with a due time; release moves what is due on the virtual clock into the received
 * bytes, the carrier or a failure. Nothing runs by itself, so the calls that read, send, flush or
 * ask for the carrier go through release before they look at bytes or carrier. What the program
 * does goes into log, from which the counts and lists are drawn.
 */
#include "support/ScriptedSerial.h"

#include <algorithm>
#include <stdexcept>

#include "support/TestPlatform.h"

namespace burolink {

double ScriptedSerial::now() const { return clock_ ? clock_->totalElapsed() : 0.0; }

ScriptedSerial::Rule& ScriptedSerial::current() {
  if (rules_.empty()) throw std::logic_error("start a rule with expect, whenOpened or at");
  return rules_.back();
}

ScriptedSerial& ScriptedSerial::expect(const std::string& sent) {
  Rule rule;
  rule.trigger = sent;
  rule.matcher = makeMatcher(sent);
  rules_.push_back(rule);
  return *this;
}

ScriptedSerial& ScriptedSerial::whenOpened() {
  Rule rule;
  rule.onOpen = true;
  // A negative count is never used up, so the rule fires at each open; fire counts down only from
  // above 0, and 0 means spent.
  rule.uses = -1;
  rules_.push_back(rule);
  return *this;
}

ScriptedSerial& ScriptedSerial::at(double time) {
  Rule rule;
  rule.atTime = time;
  rules_.push_back(rule);
  return *this;
}

ScriptedSerial& ScriptedSerial::onPort(int port) {
  current().port = port;
  return *this;
}

ScriptedSerial& ScriptedSerial::onLine(int line) {
  current().line = line;
  return *this;
}

ScriptedSerial& ScriptedSerial::reply(const std::string& bytes, double delay) {
  current().actions.push_back(Action{delay, bytes});
  return *this;
}

ScriptedSerial& ScriptedSerial::replySpaced(const std::string& bytes, double delay, double gap) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // With "abc", delay 1 and gap 0.5 the bytes are due 1, 1.5 and 2 s after the rule fires.
    current().actions.push_back(Action{delay + static_cast<double>(i) * gap, bytes.substr(i, 1)});
  }
  return *this;
}

ScriptedSerial& ScriptedSerial::carrier(bool present, double delay) {
  current().actions.push_back(Action{delay, {}, 0, present ? 1 : 0});
  return *this;
}

ScriptedSerial& ScriptedSerial::vanish(int number, double delay) {
  current().actions.push_back(Action{delay, {}, 0, 0, number});
  return *this;
}

ScriptedSerial& ScriptedSerial::times(int uses) {
  current().uses = uses;
  return *this;
}

void ScriptedSerial::failOpen(int port, int number) { openFailures_.emplace_back(port, number); }
void ScriptedSerial::failSend(int port, int number) { sendFailures_.emplace_back(port, number); }
void ScriptedSerial::lineBusy(int line, int number, double until) { busyLines_.push_back({line, number, until}); }

void ScriptedSerial::chooseLine(int port, int line) {
  // A line out of range is ignored and the earlier choice stays.
  if (line >= 1 && line <= lineCount(port)) line_ = line;
}

std::string ScriptedSerial::deviceOfLine(int port, int line) const {
  (void)port;
  return poolLines_ > 1 ? "line" + std::to_string(line) : std::string();
}

std::string ScriptedSerial::deviceOf(int port) const {
  std::string all;
  for (int line = 1; line <= lineCount(port); ++line) all += (line > 1 ? "," : "") + deviceOfLine(port, line);
  return all;
}

bool ScriptedSerial::onThisLine(const Rule& rule, int port) const {
  return (rule.port == 0 || rule.port == port) && (rule.line == 0 || rule.line == line_);
}

int ScriptedSerial::failureFor(const std::vector<std::pair<int, int>>& table, int port) const {
  for (const auto& [failingPort, number] : table) {
    if (failingPort == port) return number;
  }
  return serialerror::none;
}

void ScriptedSerial::record(SerialEvent::Kind kind, const std::string& text, long value) {
  log.push_back(SerialEvent{kind, now(), openPort_ ? openPort_ : lastPort_, text, value, line_});
  if (onEvent) onEvent(log.back());
}

void ScriptedSerial::fire(Rule& rule, double time) {
  if (rule.uses > 0) --rule.uses;
  for (const Action& action : rule.actions) {
    // nextOrder_ keeps actions due at the same time in script order, since std::sort alone may
    // swap them.
    pending_.push_back(
        Pending{time + action.delay, nextOrder_++, action.bytes, action.carrier, action.failure});
    sorted_ = false;
  }
}

void ScriptedSerial::release() {
  if (!isOpen()) return;
  double time = now();
  for (Rule& rule : rules_) {
    bool forThisPort = onThisLine(rule, openPort_);
    if (rule.atTime >= 0 && rule.uses != 0 && forThisPort && time >= rule.atTime) {
      // Counts from the scripted time, not from this call: at(5) with a reply after 1 s is due at
      // 6 even if release first sees the rule at 5.9.
      fire(rule, rule.atTime);
    }
  }
  if (!sorted_) {
    std::sort(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
      return a.time != b.time ? a.time < b.time : a.order < b.order;
    });
    sorted_ = true;
  }
  std::size_t due = 0;
  while (due < pending_.size() && pending_[due].time <= time) {
    const Pending& item = pending_[due++];
    if (!vanished_) received_ += item.bytes;
    if (item.carrier >= 0) carrier_ = item.carrier == 1;
    if (item.failure != 0) {
      // From here on the port is gone: later bytes are thrown away, and sends fail with this
      // number until the next successful openPort.
      vanished_ = lastError_ = item.failure;
      carrier_ = false;
      dropReceived();
    }
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(due));
}

void ScriptedSerial::dropReceived() {
  received_.clear();
  readAt_ = 0;
}

// Every rule on this line gets each byte, even after one has fired, so its matcher stays in step.
// Only the first with uses left fires: of two rules for the same text with one use each, the first
// answers the first send and the second the next.
void ScriptedSerial::watchSent(unsigned char byte) {
  bool fired = false;
  for (Rule& rule : rules_) {
    if (rule.trigger.empty() || !onThisLine(rule, openPort_)) continue;
    if (!feedByte(rule.matcher, byte)) continue;
    forgetText(rule.matcher);
    if (!fired && rule.uses != 0) {
      fire(rule, now());
      fired = true;
    }
  }
}

int ScriptedSerial::openPort(int port, const LineFormat& format) {
  int failure = port < 1 || port > 4 ? serialerror::badPortNumber : failureFor(openFailures_, port);
  for (const BusyLine& busy : busyLines_) {
    if (failure == serialerror::none && poolLines_ > 1 && busy.line == line_ && now() < busy.until) failure = busy.number;
  }
  if (failure != serialerror::none) {
    lastPort_ = port;
    record(SerialEvent::openFailed, {}, failure);
    return lastError_ = failure;
  }
  lastError_ = serialerror::none;
  vanished_ = 0;
  openPort_ = lastPort_ = port;
  dropReceived();
  // Has to come before the rules for an open fire below, or their actions would be lost.
  pending_.clear();
  watch_ = format.carrierWatch;
  format_ = format;
  carrier_ = false;
  record(SerialEvent::open, {}, format.speed);
  dtr_ = 1;
  record(SerialEvent::dtr, {}, 1);
  for (Rule& rule : rules_) {
    // Half a text sent in an earlier session must not be completed in this one.
    forgetText(rule.matcher);
    bool forThisPort = onThisLine(rule, port);
    if (rule.onOpen && forThisPort && rule.uses != 0) fire(rule, now());
  }
  return serialerror::none;
}

void ScriptedSerial::closePort() {
  // Runs even when the port is already closed, so a hang-up that closes twice is seen twice, while
  // the log gets just one close.
  if (onClosePort) onClosePort();
  if (!isOpen()) return;
  record(SerialEvent::close);
  openPort_ = 0;
  dropReceived();
  pending_.clear();
}

void ScriptedSerial::flushInput() {
  if (!isOpen()) return;
  // Takes in what is due first, so that it is dropped too; bytes due later still arrive.
  release();
  record(SerialEvent::flush);
  dropReceived();
}

int ScriptedSerial::dataWaiting() {
  release();
  // Without a carrier a watched line hides its bytes but keeps them; readChar makes no such check.
  if (!isOpen() || (watch_ == CarrierWatch::watched && !carrier_)) return 0;
  return readAt_ < received_.size() ? 1 : 0;
}

int ScriptedSerial::readChar() {
  release();
  // 0 can also be a NUL byte that was received, so ask dataWaiting first.
  if (readAt_ >= received_.size()) return 0;
  auto byte = static_cast<unsigned char>(received_[readAt_++]);
  if (readAt_ == received_.size()) dropReceived();
  return byte;
}

int ScriptedSerial::sendText(const std::string& text) {
  if (!isOpen()) return serialerror::none;
  // A carrier drop or failure that is already due has to count before the text goes out.
  release();
  int failure = vanished_ ? vanished_ : failureFor(sendFailures_, openPort_);
  if (failure != serialerror::none) {
    record(SerialEvent::sendFailed, text, failure);
    return lastError_ = failure;
  }
  if (watch_ == CarrierWatch::watched && !carrier_) return serialerror::none;  // dropped: no carrier
  record(SerialEvent::send, text);
  for (char c : text) watchSent(static_cast<unsigned char>(c));
  return serialerror::none;
}

void ScriptedSerial::setCarrierWatch(CarrierWatch watch) {
  if (!isOpen()) return;
  record(SerialEvent::watch, {}, static_cast<long>(watch));
  watch_ = watch;
}

int ScriptedSerial::carrierLost() {
  release();
  // A freshly opened port has no carrier, so this is 1 until a rule raises it, watched or not.
  return carrier_ ? 0 : 1;
}

void ScriptedSerial::setDtr(bool raised) {
  if (!isOpen()) return;
  // A carrier change already due is applied first; otherwise it could raise the carrier again
  // after the drop below.
  release();
  int level = raised ? 1 : 0;
  record(SerialEvent::dtr, {}, level);
  dtr_ = level;
  if (!raised && dtrDropEndsCarrier) carrier_ = false;
}

std::string ScriptedSerial::sent(int port) const {
  std::string bytes;
  for (const SerialEvent& event : log) {
    if (event.kind == SerialEvent::send && (port == 0 || event.port == port)) bytes += event.text;
  }
  return bytes;
}

std::vector<double> ScriptedSerial::sendTimes(const std::string& text) const {
  std::vector<double> times;
  for (const SerialEvent& event : log) {
    // Compares the text of a whole sendText call, so a part of a longer send does not count.
    if (event.kind == SerialEvent::send && event.text == text) times.push_back(event.time);
  }
  return times;
}

int ScriptedSerial::count(SerialEvent::Kind kind) const {
  return static_cast<int>(std::count_if(log.begin(), log.end(),
                                        [kind](const SerialEvent& e) { return e.kind == kind; }));
}

std::vector<int> ScriptedSerial::portsOpened() const {
  std::vector<int> ports;
  for (const SerialEvent& event : log) {
    if (event.kind == SerialEvent::open) ports.push_back(event.port);
  }
  return ports;
}

std::vector<SerialEvent> ScriptedSerial::dtrChanges() const {
  std::vector<SerialEvent> changes;
  for (const SerialEvent& event : log) {
    // Includes the raise that each successful openPort logs.
    if (event.kind == SerialEvent::dtr) changes.push_back(event);
  }
  return changes;
}

}  // namespace burolink
