// The modem: AT command interpreter, dialing with its faults, the connection
// to a bureau service, and the paced byte stream to the program.
#include "Sim.h"

#include <algorithm>
#include <cctype>
#include <deque>

#include "BureauScript.h"
#include "system/Ascii.h"

namespace burolink {

namespace {

constexpr double never = std::numeric_limits<double>::infinity();

std::string upper(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string digitsOf(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '*' || c == '#') digits += c;
  }
  return digits;
}

int indexOf(Bureau kind) { return static_cast<int>(kind); }

enum class Result { ok, connect, noCarrier, error, noDialTone, busy };

}  // namespace

SimWorld::SimWorld() {
  BureauSetup& eq = bureaus[0];
  eq.kind = Bureau::equifax;
  eq.number = simdefaults::equifaxNumber;
  eq.code = simdefaults::equifaxCode;
  BureauSetup& tu = bureaus[1];
  tu.kind = Bureau::transUnion;
  tu.number = simdefaults::transUnionNumber;
  tu.code = simdefaults::transUnionCode;
  BureauSetup& trw = bureaus[2];
  trw.kind = Bureau::trw;
  trw.number = simdefaults::trwNumber;
  trw.code = simdefaults::trwCode;
  trw.hostName = simdefaults::trwHostName;
  trw.uicCode = simdefaults::trwUicCode;
  trw.preamble = simdefaults::trwPreamble;
}

BureauSetup& SimWorld::bureau(Bureau kind) { return bureaus[indexOf(kind)]; }

const BureauSetup& SimWorld::bureau(Bureau kind) const {
  return bureaus[indexOf(kind)];
}

std::optional<Bureau> SimWorld::bureauForNumber(const std::string& dialled) const {
  std::string digits = digitsOf(dialled);
  if (digits.empty()) return std::nullopt;
  for (const BureauSetup& b : bureaus) {
    if (digitsOf(b.number) == digits) return b.kind;
  }
  return std::nullopt;
}

// The bureau's side of one connection.
struct Service {
  Bureau kind = Bureau::equifax;
  int step = wakeStep;
  int answers = 0;      // answers scheduled, for withholdStep
  bool deaf = false;    // a withheld answer: the service says nothing more
  std::string line;
  struct Pending {
    double due;
    std::string text;
    bool report;
  };
  std::deque<Pending> pending;
  bool streaming = false;
  bool reportPhase = false;  // the inquiry was accepted: XOFF/XON now pace the report
  bool held = false;
  std::string stream;
  std::size_t pos = 0;
};

struct Sim::Inner {
  SimWorld& world;
  BureauLog logs[3];
  std::vector<std::string> commandLines;

  // Modem settings.
  bool echo = true, verbose = true, quiet = false;
  int xLevel = 4;
  long portSpeed = 0;

  ModemState state = ModemState::command;
  std::string commandLine;
  Result dialResult = Result::ok;
  std::optional<Bureau> dialled;
  double dialDue = never;
  int dials = 0, calls = 0;
  int bureauDials[3] = {0, 0, 0};

  Service service;
  double dropDue = never;

  std::string out;  // bytes for the program, paced
  std::size_t outPos = 0;
  double nextByte = 0;

  explicit Inner(SimWorld& w) : world(w) {}

  BureauSetup& setup() { return world.bureau(service.kind); }
  BureauLog& log(Bureau kind) { return logs[indexOf(kind)]; }

  // Pacing.
  double rate() {
    double line;
    if (world.lineBytesPerSecond < 0) {
      long speed = portSpeed > 0 ? portSpeed : 2400;
      if (state == ModemState::connected && world.modem.connectSpeed > 0) {
        speed = std::min(speed, world.modem.connectSpeed);
      }
      line = static_cast<double>(speed) / 10.0;
    } else {
      line = static_cast<double>(world.lineBytesPerSecond);
    }
    if (state == ModemState::connected && setup().bytesPerSecond > 0) {
      double own = static_cast<double>(setup().bytesPerSecond);
      line = line > 0 ? std::min(line, own) : own;
    }
    return line;
  }
  bool queueEmpty() const { return outPos >= out.size(); }
  bool streamFlowing() const {
    return service.streaming && !service.held && !service.deaf && service.pos < service.stream.size();
  }
  void sourceReady(double at) {
    if (queueEmpty() && !streamFlowing()) nextByte = std::max(nextByte, at);
  }
  void send(double at, const std::string& text) {
    if (text.empty()) return;
    sourceReady(at);
    if (outPos > 4096 && outPos * 2 > out.size()) {
      out.erase(0, outPos);
      outPos = 0;
    }
    out += text;
  }

  // Results.
  void result(double at, Result r, long speed = 0) {
    if (!world.modem.answers || quiet) return;
    std::string text;
    if (verbose) {
      switch (r) {
        case Result::ok: text = "OK"; break;
        case Result::connect:
          text = xLevel >= 1 && speed > 0 ? "CONNECT " + std::to_string(speed) : "CONNECT";
          break;
        case Result::noCarrier: text = "NO CARRIER"; break;
        case Result::error: text = "ERROR"; break;
        case Result::noDialTone: text = "NO DIALTONE"; break;
        case Result::busy: text = "BUSY"; break;
      }
      text = "\r\n" + text + "\r\n";
    } else {
      int code = 0;
      switch (r) {
        case Result::ok: code = 0; break;
        case Result::connect:
          code = xLevel == 0 ? 1 : speed == 1200 ? 5 : speed == 2400 ? 10 : 1;
          break;
        case Result::noCarrier: code = 3; break;
        case Result::error: code = 4; break;
        case Result::noDialTone: code = 6; break;
        case Result::busy: code = 7; break;
      }
      text = std::to_string(code) + "\r";
    }
    if (world.modem.nulBeforeResults) text = std::string(1, '\0') + text;
    send(at, text);
  }

  void resetSettings() {
    echo = true;
    verbose = true;
    quiet = false;
    xLevel = 4;
  }

  // Command state.
  void commandByte(double now, char c) {
    if (!world.modem.answers) return;
    if (echo) send(now, std::string(1, c));
    if (c == '\r') {
      std::string line = commandLine;
      commandLine.clear();
      runCommandLine(now, line);
    } else if (c == '\b' || c == 127) {
      if (!commandLine.empty()) commandLine.pop_back();
    } else if (c != '\n' && commandLine.size() < 256) {
      commandLine += c;
    }
  }

  static void readNumber(const std::string& s, std::size_t& i, int& value) {
    value = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      if (value < 10000) value = value * 10 + (s[i] - '0');
      ++i;
    }
  }

  void runCommandLine(double now, const std::string& raw) {
    std::string line = upper(raw);
    std::size_t at = line.find("AT");
    if (at == std::string::npos) return;  // a modem ignores lines without AT
    commandLines.push_back(raw);
    std::string body = line.substr(at + 2);
    if (world.modem.errorExceptReset) {
      std::string squeezed;
      for (char c : body) {
        if (c != ' ') squeezed += c;
      }
      bool reset = squeezed == "Z" || squeezed == "Z0" || squeezed == "&F" || squeezed == "&F0";
      result(now, reset ? Result::ok : Result::error);
      return;
    }
    std::string info;
    std::size_t i = 0;
    while (i < body.size()) {
      char c = body[i++];
      if (c == ' ') continue;
      int n = 0;
      if (c == 'D') {
        dial(now, body.substr(i));
        return;
      }
      if (c == '&' || c == '%' || c == '\\') {
        if (i >= body.size() || !std::isalpha(static_cast<unsigned char>(body[i]))) {
          return result(now, Result::error);
        }
        char which = body[i++];
        readNumber(body, i, n);
        if (c == '&' && which == 'F') resetSettings();
        continue;
      }
      if (c == 'S') {
        readNumber(body, i, n);
        if (i < body.size() && body[i] == '=') {
          ++i;
          readNumber(body, i, n);
        } else if (i < body.size() && body[i] == '?') {
          ++i;
          info += "\r\n000\r\n";
        }
        continue;
      }
      if (std::string("BCEFHILMNPQTVWXYZ").find(c) == std::string::npos) {
        return result(now, Result::error);
      }
      readNumber(body, i, n);
      switch (c) {
        case 'E': if (n > 1) return result(now, Result::error); echo = n == 1; break;
        case 'V': if (n > 1) return result(now, Result::error); verbose = n == 1; break;
        case 'Q': if (n > 1) return result(now, Result::error); quiet = n == 1; break;
        case 'X': if (n > 4) return result(now, Result::error); xLevel = n; break;
        case 'M': case 'L': if (n > 3) return result(now, Result::error); break;
        case 'H': if (n > 1) return result(now, Result::error); break;
        case 'Z': resetSettings(); break;
        case 'I': info += "\r\nBUROSIM 2400\r\n"; break;
        default: break;
      }
    }
    if (!info.empty() && verbose && !quiet) send(now, info);
    result(now, Result::ok);
  }

  void dial(double now, const std::string& rest) {
    ++dials;
    const ModemSetup& m = world.modem;
    dialled.reset();
    state = ModemState::dialing;
    if (dials <= m.noDialToneTries) {
      dialResult = Result::noDialTone;
      dialDue = now + m.noDialToneDelay;
      return;
    }
    if (dials <= m.noDialToneTries + m.busyTries) {
      dialResult = Result::busy;
      dialDue = now + m.busyDelay;
      return;
    }
    if (dials <= m.noDialToneTries + m.busyTries + m.noAnswerTries) {
      dialResult = Result::noCarrier;
      dialDue = now + m.noAnswerDelay;
      return;
    }
    std::optional<Bureau> number = world.bureauForNumber(rest);
    if (!number || !world.bureau(*number).answers) {
      dialResult = Result::noCarrier;
      dialDue = now + m.noAnswerDelay;
      return;
    }
    Bureau kind = *number;
    if (++bureauDials[indexOf(kind)] <= world.bureau(kind).busyTries) {
      dialResult = Result::busy;
      dialDue = now + m.busyDelay;
      return;
    }
    dialled = kind;
    dialResult = Result::connect;
    dialDue = now + m.connectDelay;
  }

  void dialDone(double at) {
    dialDue = never;
    Result r = dialResult;
    if (r == Result::busy && xLevel < 3) r = Result::noCarrier;
    if (r == Result::noDialTone && xLevel != 2 && xLevel != 4) r = Result::noCarrier;
    if (r != Result::connect) {
      state = ModemState::command;
      result(at, r);
      return;
    }
    long speed = world.modem.connectSpeed > 0 ? world.modem.connectSpeed
                                              : (portSpeed > 0 ? portSpeed : 2400);
    result(at, Result::connect, speed);
    state = ModemState::connected;
    ++calls;
    startService(at, *dialled);
  }

  void abortDial(double now) {
    dialDue = never;
    state = ModemState::command;
    result(now, Result::noCarrier);
  }

  // The connection.
  void startService(double at, Bureau kind) {
    service = Service{};
    service.kind = kind;
    BureauLog& l = log(kind);
    ++l.calls;
    l.signedOn = false;
    l.reportBytesSent = 0;
    l.reportComplete = false;
    l.eotReceived = false;
    double after = setup().dropAfterSeconds;
    dropDue = after >= 0 ? at + after : never;
  }

  void endCall() {
    service = Service{};
    dropDue = never;
    state = ModemState::command;
    commandLine.clear();
  }

  void hangUpByDtr() {
    if (state == ModemState::dialing) dialDue = never;
    endCall();
    out.clear();
    outPos = 0;
  }

  void carrierDrop(double at) {
    if (state != ModemState::connected) return;
    endCall();
    result(at, Result::noCarrier);
  }

  void schedule(double due, const std::string& text, bool report) {
    ++service.answers;
    if (setup().withholdStep == service.answers) service.deaf = true;
    if (service.deaf) return;
    service.pending.push_back(Service::Pending{due, text, report});
  }

  void serviceByte(double now, unsigned char c) {
    Service& s = service;
    BureauLog& l = log(s.kind);
    if (c == 4 && s.reportPhase) l.eotReceived = true;
    if (s.reportPhase) {
      if (c == ascii::dc3 && !setup().ignoreXoff) s.held = true;
      if (c == ascii::dc1 && s.held) {
        s.held = false;
        sourceReady(now);
      }
      return;
    }
    if (s.step == wakeStep) {
      if (c == '\r' || c == '\n') {
        s.step = 1;
        schedule(now + setup().promptDelay, setup().noise + firstPrompt(s.kind), false);
      }
      return;
    }
    if (c == lineEnd(s.kind, s.step)) {
      std::string line = s.line;
      s.line.clear();
      std::size_t start = line.find_first_not_of("\r\n");
      line = start == std::string::npos ? "" : line.substr(start);
      if (line.empty()) return;  // a wake-up
      l.lines.push_back(line);
      if (s.deaf) return;
      LineVerdict verdict = judgeLine(setup(), l, s.step, line);
      if (!verdict.accepted) {
        service.pending.push_back(Service::Pending{now + setup().promptDelay, verdict.reply, false});
        return;
      }
      if (verdict.startsReport) {
        s.reportPhase = true;
        schedule(now + setup().reportDelay, "", true);
      } else {
        ++s.step;
        schedule(now + setup().promptDelay, setup().noise + verdict.reply, false);
      }
      return;
    }
    if (lineEnd(s.kind, s.step) == 13 && c == '\n') return;
    if (s.line.size() < 65536) s.line += static_cast<char>(c);
  }

  void deliverPending(const Service::Pending& p) {
    if (!p.report) {
      send(p.due, p.text);
      return;
    }
    sourceReady(p.due);
    service.stream = reportStream(setup());
    service.pos = 0;
    service.streaming = true;
  }

  void receive(double now, const std::string& bytes) {
    for (char c : bytes) {
      switch (state) {
        case ModemState::command: commandByte(now, c); break;
        case ModemState::dialing:
          if (c != '\n') abortDial(now);  // any byte but the LF of CR LF cancels the dial
          break;
        case ModemState::connected: serviceByte(now, static_cast<unsigned char>(c)); break;
      }
    }
  }

  double nextEvent() const {
    double t = std::min(dialDue, dropDue);
    if (!service.pending.empty()) t = std::min(t, service.pending.front().due);
    return t;
  }

  void advance(double now) {
    for (int guard = 0; guard < 1000; ++guard) {
      double t = nextEvent();
      if (t > now) return;
      if (t == dialDue) {
        dialDone(t);
      } else if (t == dropDue) {
        dropDue = never;
        carrierDrop(t);
      } else {
        Service::Pending p = service.pending.front();
        service.pending.pop_front();
        deliverPending(p);
      }
    }
  }

  // Hands the next stream byte over, or false; drops the carrier where asked.
  bool streamByte(double now, char& c) {
    Service& s = service;
    BureauLog& l = log(s.kind);
    if (setup().dropAfterBytes >= 0 && l.reportBytesSent >= setup().dropAfterBytes) {
      carrierDrop(now);
      return false;
    }
    c = s.stream[s.pos++];
    ++l.reportBytesSent;
    if (s.pos == s.stream.size()) l.reportComplete = true;
    return true;
  }

  // Without a pace the bytes go in blocks: a 10 MB report must not cost a call a byte.
  std::size_t takeUnpaced(double now, std::string& to, std::size_t max) {
    std::size_t n = 0;
    while (n < max) {
      if (!queueEmpty()) {
        std::size_t k = std::min(max - n, out.size() - outPos);
        to.append(out, outPos, k);
        outPos += k;
        n += k;
        continue;
      }
      if (!streamFlowing()) break;
      Service& s = service;
      BureauLog& l = log(s.kind);
      std::size_t k = std::min(max - n, s.stream.size() - s.pos);
      long dropAt = setup().dropAfterBytes;
      if (dropAt >= 0) {
        if (l.reportBytesSent >= dropAt) {
          carrierDrop(now);
          continue;
        }
        k = std::min(k, static_cast<std::size_t>(dropAt - l.reportBytesSent));
      }
      to.append(s.stream, s.pos, k);
      s.pos += k;
      n += k;
      l.reportBytesSent += static_cast<long>(k);
      if (s.pos == s.stream.size()) l.reportComplete = true;
    }
    return n;
  }

  std::size_t take(double now, std::string& to, std::size_t max) {
    advance(now);
    if (rate() <= 0) {
      std::size_t n = takeUnpaced(now, to, max);
      if (queueEmpty()) {
        out.clear();
        outPos = 0;
      }
      return n;
    }
    std::size_t n = 0;
    while (n < max) {
      bool fromQueue = !queueEmpty();
      if (!fromQueue && !streamFlowing()) break;
      double r = rate();
      if (r > 0 && nextByte > now + 1e-9) break;
      char c;
      if (fromQueue) {
        c = out[outPos++];
      } else if (!streamByte(now, c)) {
        continue;  // the carrier dropped: its NO CARRIER is in the queue now
      }
      to += c;
      ++n;
      if (r > 0) nextByte += 1.0 / r;
    }
    if (queueEmpty()) {
      out.clear();
      outPos = 0;
    }
    return n;
  }

  double nextWake(double now) {
    double t = nextEvent();
    if (!queueEmpty() || streamFlowing()) {
      double r = rate();
      t = std::min(t, r > 0 ? std::max(nextByte, now) : now);
    }
    return t;
  }
};

Sim::Sim(SimWorld& world) : world_(world), inner_(std::make_unique<Inner>(world)) {}
Sim::~Sim() = default;

void Sim::receive(double now, const std::string& bytes) {
  inner_->advance(now);
  inner_->receive(now, bytes);
}

void Sim::setDtr(double now, bool high) {
  inner_->advance(now);
  if (!high && inner_->state != ModemState::command) inner_->hangUpByDtr();
}

void Sim::setPortSpeed(long bitsPerSecond) { inner_->portSpeed = bitsPerSecond; }
void Sim::advance(double now) { inner_->advance(now); }

std::size_t Sim::take(double now, std::string& out, std::size_t max) {
  return inner_->take(now, out, max);
}

double Sim::nextWake(double now) const { return inner_->nextWake(now); }

void Sim::inject(double now, const std::string& bytes) {
  inner_->advance(now);
  inner_->send(now, bytes);
}

void Sim::dropCarrier(double now) {
  inner_->advance(now);
  inner_->carrierDrop(now);
}

ModemState Sim::state() const { return inner_->state; }
std::optional<Bureau> Sim::connectedTo() const {
  if (inner_->state != ModemState::connected) return std::nullopt;
  return inner_->service.kind;
}
bool Sim::echoOn() const { return inner_->echo; }
int Sim::dials() const { return inner_->dials; }
int Sim::callsMade() const { return inner_->calls; }
const std::vector<std::string>& Sim::commandLines() const { return inner_->commandLines; }
const BureauLog& Sim::log(Bureau kind) const { return inner_->log(kind); }

}  // namespace burolink
