/*
 * Plays a modem in virtual time. Received bytes go where the state sends them: in command state
 * they build a line that runs at CR, while dialing they cancel the dial, and when connected they
 * reach the service. Dialing only stores an outcome and a due time; advance later carries out that
 * outcome, the timed carrier drop and the service's own events in order of time. Replies and
 * service output share one paced line. Callers must advance to the present before handing in bytes
 * or hanging up.
 */
#include "HayesModem.h"

#include <algorithm>
#include <cctype>

namespace burolink {

namespace {

std::string upper(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// No digits give 0, so ATZ and ATZ0 mean the same. Once value reaches 10000, further digits are
// consumed but not added, which prevents overflow: 123456 yields 12345.
void readNumber(const std::string& s, std::size_t& i, int& value) {
  value = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    if (value < 10000) value = value * 10 + (s[i] - '0');
    ++i;
  }
}

}  // namespace

double HayesModem::bytesPerSecond() const {
  bool connected = state_ == ModemState::connected;
  return pacedRate(world_, portSpeed_, connected, connected ? service_.setup().bytesPerSecond : 0);
}

std::size_t HayesModem::pullStream(double now, std::string& to, std::size_t max) {
  // The drop is handled before more is pulled, so no report byte gets past it; the 0 sends the
  // pacer back to its queue for the modem's result.
  if (service_.dropReached()) {
    carrierDrop(now);
    return 0;
  }
  return service_.pull(to, max);
}

void HayesModem::result(double at, Result r, long speed) {
  if (!world_.modem.answers || quiet_) return;
  std::string text;
  if (verbose_) {
    switch (r) {
      case Result::ok: text = "OK"; break;
      case Result::connect:
        text = xLevel_ >= 1 && speed > 0 ? "CONNECT " + std::to_string(speed) : "CONNECT";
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
        // At X0 the code is 1 whatever the speed; above it, 2400 gives 10 and an unlisted speed
        // such as 9600 gives 1.
        code = xLevel_ == 0 ? 1 : speed == 1200 ? 5 : speed == 2400 ? 10 : 1;
        break;
      case Result::noCarrier: code = 3; break;
      case Result::error: code = 4; break;
      case Result::noDialTone: code = 6; break;
      case Result::busy: code = 7; break;
    }
    text = std::to_string(code) + "\r";
  }
  // A plain "\0" literal would convert to an empty string, so the byte is made by count.
  if (world_.modem.nulBeforeResults) text = std::string(1, '\0') + text;
  line_.send(at, text);
}

void HayesModem::resetSettings() {
  echo_ = true;
  verbose_ = true;
  quiet_ = false;
  xLevel_ = 4;
}

void HayesModem::commandByte(double now, char c) {
  if (!world_.modem.answers) return;
  // Echo comes before execution, so the CR of ATE0 is still echoed.
  if (echo_) line_.send(now, std::string(1, c));
  if (c == '\r') {
    std::string line = commandLine_;
    commandLine_.clear();
    runCommandLine(now, line);
  } else if (c == '\b' || c == 127) {
    if (!commandLine_.empty()) commandLine_.pop_back();
  } else if (c != '\n' && commandLine_.size() < 256) {
    commandLine_ += c;
  }
}

// Commands run from left to right and take effect at once, so an error keeps what came before it:
// ATE0X9 turns echo off, then answers ERROR. The final result already follows the new settings:
// ATQ1 gets no reply.
void HayesModem::runCommandLine(double now, const std::string& raw) {
  std::string line = upper(raw);
  std::size_t at = line.find("AT");
  if (at == std::string::npos) return;  // a modem ignores lines without AT
  commandLines_.push_back(raw);
  std::string body = line.substr(at + 2);
  if (world_.modem.errorExceptReset) {
    // Spaces are dropped first, so "AT & F" counts as a reset. The whole rest of the line must
    // match: ATZE0 gets ERROR.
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
    // D takes the rest of the line as the number and sends no OK; dialDone reports the outcome
    // later.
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
      case 'E': if (n > 1) return result(now, Result::error); echo_ = n == 1; break;
      case 'V': if (n > 1) return result(now, Result::error); verbose_ = n == 1; break;
      case 'Q': if (n > 1) return result(now, Result::error); quiet_ = n == 1; break;
      case 'X': if (n > 4) return result(now, Result::error); xLevel_ = n; break;
      case 'M': case 'L': if (n > 3) return result(now, Result::error); break;
      case 'H': if (n > 1) return result(now, Result::error); break;
      case 'Z': resetSettings(); break;
      case 'I': info += "\r\nBUROSIM 2400\r\n"; break;
      default: break;
    }
  }
  if (!info.empty() && verbose_ && !quiet_) line_.send(now, info);
  result(now, Result::ok);
}

// The fault counts are used up one after another: with no-dial-tone, busy and no-answer tries of
// 1, 2 and 0, dial 1 has no tone, dials 2 and 3 are busy and dial 4 reaches the phone book.
void HayesModem::dial(double now, const std::string& rest) {
  ++dials_;
  const ModemSetup& m = world_.modem;
  dialled_.reset();
  state_ = ModemState::dialing;
  if (dials_ <= m.noDialToneTries) {
    dialResult_ = Result::noDialTone;
    dialDue_ = now + m.noDialToneDelay;
    return;
  }
  if (dials_ <= m.noDialToneTries + m.busyTries) {
    dialResult_ = Result::busy;
    dialDue_ = now + m.busyDelay;
    return;
  }
  if (dials_ <= m.noDialToneTries + m.busyTries + m.noAnswerTries) {
    dialResult_ = Result::noCarrier;
    dialDue_ = now + m.noAnswerDelay;
    return;
  }
  std::optional<Bureau> number = world_.bureauForNumber(rest);
  if (!number || !world_.bureau(*number).answers) {
    dialResult_ = Result::noCarrier;
    dialDue_ = now + m.noAnswerDelay;
    return;
  }
  Bureau kind = *number;
  // Counts only dials that got this far, so those spent on the modem's own faults leave the
  // bureau's busy tries untouched.
  if (++bureauDials_[static_cast<int>(kind)] <= world_.bureau(kind).busyTries) {
    dialResult_ = Result::busy;
    dialDue_ = now + m.busyDelay;
    return;
  }
  dialled_ = kind;
  dialResult_ = Result::connect;
  dialDue_ = now + m.connectDelay;
}

void HayesModem::dialDone(double at) {
  dialDue_ = simNever;
  Result r = dialResult_;
  // BUSY is reported only from X3 up, a missing dial tone only at X2 and X4; otherwise the program
  // sees NO CARRIER.
  if (r == Result::busy && xLevel_ < 3) r = Result::noCarrier;
  if (r == Result::noDialTone && xLevel_ != 2 && xLevel_ != 4) r = Result::noCarrier;
  if (r != Result::connect) {
    state_ = ModemState::command;
    result(at, r);
    return;
  }
  long speed = world_.modem.connectSpeed > 0 ? world_.modem.connectSpeed
                                             : (portSpeed_ > 0 ? portSpeed_ : 2400);
  // CONNECT is queued before the service starts, so nothing the service sends can precede it.
  result(at, Result::connect, speed);
  state_ = ModemState::connected;
  ++calls_;
  service_.start(*dialled_);
  double after = service_.setup().dropAfterSeconds;
  // A negative setting means no timed drop; 0 drops at the moment of CONNECT.
  dropDue_ = after >= 0 ? at + after : simNever;
}

void HayesModem::abortDial(double now) {
  dialDue_ = simNever;
  state_ = ModemState::command;
  result(now, Result::noCarrier);
}

// Sends no result itself: carrierDrop adds NO CARRIER, dtrLow stays silent. Clearing dropDue_
// keeps this call's timer from cutting a later one.
void HayesModem::endCall() {
  service_.end();
  dropDue_ = simNever;
  state_ = ModemState::command;
  commandLine_.clear();
}

void HayesModem::dtrLow() {
  if (state_ == ModemState::command) return;
  // Otherwise the abandoned dial would still complete in a later advance.
  if (state_ == ModemState::dialing) dialDue_ = simNever;
  endCall();
  line_.discard();
}

void HayesModem::carrierDrop(double at) {
  if (state_ != ModemState::connected) return;
  endCall();
  result(at, Result::noCarrier);
}

std::optional<Bureau> HayesModem::connectedTo() const {
  if (state_ != ModemState::connected) return std::nullopt;
  return service_.kind();
}

void HayesModem::receive(double now, const std::string& bytes) {
  for (char c : bytes) {
    // The state is read again for each byte: after one byte cancels a dial, the next in the same
    // string starts a command line.
    switch (state_) {
      case ModemState::command: commandByte(now, c); break;
      case ModemState::dialing:
        if (c != '\n') abortDial(now);  // any byte but the LF of CR LF cancels the dial
        break;
      case ModemState::connected: service_.receiveByte(now, static_cast<unsigned char>(c)); break;
    }
  }
}

double HayesModem::nextEvent() const { return std::min({dialDue_, dropDue_, service_.nextDue()}); }

// Each event runs at its own due time, not at now: a dial due at 10 and run at 20 stamps CONNECT
// with 10. On a tie the dial goes first, then the drop, then the service. The guard bounds one
// call to 1000 events; later ones wait for the next call.
void HayesModem::advance(double now) {
  for (int guard = 0; guard < 1000; ++guard) {
    double t = nextEvent();
    if (t > now) return;
    if (t == dialDue_) {
      dialDone(t);
    } else if (t == dropDue_) {
      dropDue_ = simNever;
      carrierDrop(t);
    } else {
      service_.deliverNext();
    }
  }
}

std::size_t HayesModem::take(double now, std::string& to, std::size_t max) {
  advance(now);
  return line_.take(now, to, max);
}

double HayesModem::nextWake(double now) const {
  return std::min(nextEvent(), line_.nextByteDue(now));
}

}  // namespace burolink
