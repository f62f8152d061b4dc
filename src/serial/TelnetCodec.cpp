#include "serial/TelnetCodec.h"

#include <cstring>
#include <string>

namespace burolink {

namespace {

constexpr unsigned char carriageReturn = 13;
constexpr const char* signatureText = "BUROLINK";

constexpr unsigned char code(TelnetOption option) { return static_cast<unsigned char>(option); }
constexpr unsigned char code(ComPortCommand command) { return static_cast<unsigned char>(command); }

void putCommand(std::string& out, unsigned char verb, unsigned char option) {
  out += static_cast<char>(telnet::iac);
  out += static_cast<char>(verb);
  out += static_cast<char>(option);
}

void putCommand(std::string& out, unsigned char verb, TelnetOption option) { putCommand(out, verb, code(option)); }

// IAC SB COM-PORT-OPTION command value... IAC SE, an IAC in the value doubled.
void putComPort(std::string& out, ComPortCommand command, const unsigned char* value, std::size_t length) {
  out += static_cast<char>(telnet::iac);
  out += static_cast<char>(telnet::sb);
  out += static_cast<char>(code(TelnetOption::comPort));
  out += static_cast<char>(code(command));
  for (std::size_t i = 0; i < length; ++i) {
    out += static_cast<char>(value[i]);
    if (value[i] == telnet::iac) out += static_cast<char>(telnet::iac);
  }
  out += static_cast<char>(telnet::iac);
  out += static_cast<char>(telnet::se);
}

void putComPort(std::string& out, ComPortCommand command, unsigned char value) {
  putComPort(out, command, &value, 1);
}

// Everything that waited for the option: the line, the lines we watch, and
// a clean start (what the device sent before this call is stale).
void sendLineSettings(TelnetSession& s) {
  const ComPortLine& line = s.line;
  const unsigned char rate[4] = {
      static_cast<unsigned char>(line.baudRate >> 24), static_cast<unsigned char>(line.baudRate >> 16),
      static_cast<unsigned char>(line.baudRate >> 8), static_cast<unsigned char>(line.baudRate)};
  putComPort(s.output, ComPortCommand::setBaudRate, rate, sizeof rate);
  putComPort(s.output, ComPortCommand::setDataSize, line.dataSize);
  putComPort(s.output, ComPortCommand::setParity, line.parity);
  putComPort(s.output, ComPortCommand::setStopSize, line.stopSize);
  putComPort(s.output, ComPortCommand::setControl, line.flowControl);
  putComPort(s.output, ComPortCommand::setControl, s.dtrRaised ? comport::dtrOn : comport::dtrOff);
  putComPort(s.output, ComPortCommand::setModemStateMask, comport::carrierDetect);
  putComPort(s.output, ComPortCommand::purgeData, comport::purgeReceived);
}

TelnetOptionPair* pairFor(TelnetSession& s, unsigned char option) {
  switch (option) {
    case code(TelnetOption::binary): return &s.binary;
    case code(TelnetOption::suppressGoAhead): return &s.suppressGoAhead;
    case code(TelnetOption::comPort): return &s.comPort;
    default: return nullptr;
  }
}

bool weSupport(unsigned char option) { return option == code(TelnetOption::binary) ||
                                              option == code(TelnetOption::suppressGoAhead) ||
                                              option == code(TelnetOption::comPort); }
// The server's side of COM-PORT-OPTION would make us the port: never.
bool theySupport(unsigned char option) { return option == code(TelnetOption::binary) ||
                                                option == code(TelnetOption::suppressGoAhead); }

// A request or an answer for one option. An answer to our own request is
// taken silently; only a change we did not ask for is acknowledged, and a
// request to keep an option off is never answered, so two sides cannot
// bounce a refusal back and forth.
void takeOption(TelnetSession& s, unsigned char verb, unsigned char option) {
  TelnetOptionPair* pair = pairFor(s, option);
  const bool ours = verb == telnet::doOption || verb == telnet::dont;
  const bool enable = verb == telnet::doOption || verb == telnet::will;
  const bool supported = ours ? weSupport(option) : theySupport(option);
  const unsigned char yes = ours ? telnet::will : telnet::doOption;
  const unsigned char no = ours ? telnet::wont : telnet::dont;
  auto reply = [&s, option](unsigned char answer) { putCommand(s.output, answer, option); };
  if (!supported) {
    if (enable) reply(no);
    return;
  }
  OptionState& state = ours ? pair->ours : pair->theirs;
  if (enable) {
    if (state == OptionState::on) return;
    if (state != OptionState::asked) reply(yes);
    state = OptionState::on;
    if (ours && option == code(TelnetOption::comPort)) sendLineSettings(s);
  } else {
    if (state == OptionState::asked) state = OptionState::refused;
    if (state != OptionState::on) return;
    state = OptionState::off;
    reply(no);
  }
}

void takeComPortAnswer(TelnetSession& s) {
  if (s.subLength < 2 || s.sub[0] != code(TelnetOption::comPort) || s.subTooLong) return;
  const unsigned char command = s.sub[1];
  const std::size_t valueLength = s.subLength - 2;
  const unsigned char* value = s.sub + 2;
  switch (command) {
    case comPortAnswerOffset + code(ComPortCommand::signature):
      // An empty signature is the server asking for ours.
      if (valueLength == 0) {
        putComPort(s.output, ComPortCommand::signature, reinterpret_cast<const unsigned char*>(signatureText),
                   std::char_traits<char>::length(signatureText));
      }
      break;
    case comPortAnswerOffset + code(ComPortCommand::setBaudRate): s.lineAnswered = true; break;
    case comPortAnswerOffset + code(ComPortCommand::setControl): s.controlAnswered = true; break;
    case comPortAnswerOffset + code(ComPortCommand::setModemStateMask): s.modemMaskAnswered = true; break;
    case comPortAnswerOffset + code(ComPortCommand::notifyModemState):
      if (valueLength >= 1) s.modemState = value[0];
      break;
    case comPortAnswerOffset + code(ComPortCommand::flowControlSuspend): s.suspended = true; break;
    case comPortAnswerOffset + code(ComPortCommand::flowControlResume): s.suspended = false; break;
    case comPortAnswerOffset + code(ComPortCommand::purgeData): ++s.purgesAnswered; break;
    default: break;  // data size, parity, stop size, line state: nothing to act on
  }
}

void keepSubByte(TelnetSession& s, unsigned char byte) {
  if (s.subLength < telnetSubnegotiationLimit) {
    s.sub[s.subLength++] = byte;
  } else {
    s.subTooLong = true;
  }
}

// Data arrived while the server reported DCD high: its modem lines are real.
// A report of DCD high alone is not enough: sredird in front of a device
// without modem lines reports it high, then low, before any data.
void noteData(TelnetSession& s) {
  if (s.modemState >= 0 && (s.modemState & comport::carrierDetect)) s.carrierSeen = true;
}

// Data bytes up to the next IAC, in runs. Outside the server's binary mode
// a NUL right after a CR is the NVT's padding and is dropped. Returns where
// the run ended: at an IAC or at the end of the input.
void copyData(TelnetSession& s, const unsigned char* bytes, std::size_t from, std::size_t end, unsigned char* data,
              std::size_t& taken) {
  std::size_t at = from;
  if (s.binary.theirs != OptionState::on) {
    while (at < end) {
      const void* nul = std::memchr(bytes + at, 0, end - at);
      if (!nul) break;
      const std::size_t k = static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - bytes);
      const bool padding = k == from ? s.afterCarriageReturn : bytes[k - 1] == carriageReturn;
      const std::size_t upTo = padding ? k : k + 1;
      std::memcpy(data + taken, bytes + at, upTo - at);
      taken += upTo - at;
      at = k + 1;
      if (at == end) {
        s.afterCarriageReturn = false;
        return;
      }
    }
  }
  std::memcpy(data + taken, bytes + at, end - at);
  taken += end - at;
  s.afterCarriageReturn = bytes[end - 1] == carriageReturn;
}

std::size_t takeData(TelnetSession& s, const unsigned char* bytes, std::size_t from, std::size_t count,
                     unsigned char* data, std::size_t& taken) {
  const void* found = std::memchr(bytes + from, telnet::iac, count - from);
  const std::size_t end = found ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes) : count;
  if (end == from) return end;
  const std::size_t before = taken;
  copyData(s, bytes, from, end, data, taken);
  if (taken > before) noteData(s);
  return end;
}

}  // namespace

void telnetOpen(TelnetSession& session, const ComPortLine& line, long nowMs, long answerLimitMs) {
  session = TelnetSession{};
  session.line = line;
  session.openedAtMs = nowMs;
  session.answerLimitMs = answerLimitMs;
  putCommand(session.output, telnet::will, TelnetOption::binary);
  putCommand(session.output, telnet::doOption, TelnetOption::binary);
  putCommand(session.output, telnet::will, TelnetOption::suppressGoAhead);
  putCommand(session.output, telnet::doOption, TelnetOption::suppressGoAhead);
  putCommand(session.output, telnet::will, TelnetOption::comPort);
  session.binary = {OptionState::asked, OptionState::asked};
  session.suppressGoAhead = {OptionState::asked, OptionState::asked};
  session.comPort.ours = OptionState::asked;
}

std::size_t telnetReceive(TelnetSession& s, const unsigned char* bytes, std::size_t count, unsigned char* data) {
  std::size_t taken = 0;
  for (std::size_t i = 0; i < count && !s.broken; ++i) {
    if (s.readState == TelnetReadState::data) {
      i = takeData(s, bytes, i, count, data, taken);
      if (i == count) break;
      s.readState = TelnetReadState::command;  // bytes[i] is an IAC
      continue;
    }
    const unsigned char byte = bytes[i];
    switch (s.readState) {
      case TelnetReadState::data: break;
      case TelnetReadState::command:
        s.readState = TelnetReadState::data;
        if (byte == telnet::iac) {
          s.afterCarriageReturn = false;
          data[taken++] = byte;
          noteData(s);
        } else if (byte >= telnet::will) {
          s.verb = byte;
          s.readState = TelnetReadState::option;
        } else if (byte == telnet::sb) {
          s.subLength = 0;
          s.subSeen = 0;
          s.subTooLong = false;
          s.readState = TelnetReadState::subnegotiation;
        }
        // NOP, GA, DM, a stray SE and the rest: nothing for a port to do.
        break;
      case TelnetReadState::option:
        takeOption(s, s.verb, byte);
        s.readState = TelnetReadState::data;
        break;
      case TelnetReadState::subnegotiation:
        if (++s.subSeen > telnetSubnegotiationBound) {
          s.broken = true;
        } else if (byte == telnet::iac) {
          s.readState = TelnetReadState::subnegotiationCommand;
        } else {
          keepSubByte(s, byte);
        }
        break;
      case TelnetReadState::subnegotiationCommand:
        if (++s.subSeen > telnetSubnegotiationBound) {
          s.broken = true;
        } else if (byte == telnet::iac) {
          keepSubByte(s, byte);
          s.readState = TelnetReadState::subnegotiation;
        } else {
          // SE ends it; anything else is a broken one, ended all the same.
          if (byte == telnet::se) takeComPortAnswer(s);
          s.readState = TelnetReadState::data;
        }
        break;
    }
    if (s.output.size() > telnetOutputBound) s.broken = true;
  }
  return taken;
}

void telnetEncode(const TelnetSession& session, const unsigned char* bytes, std::size_t count, std::string& out) {
  const bool binary = session.binary.ours == OptionState::on;
  for (std::size_t i = 0; i < count; ++i) {
    out += static_cast<char>(bytes[i]);
    if (bytes[i] == telnet::iac) {
      out += static_cast<char>(telnet::iac);
    } else if (bytes[i] == carriageReturn && !binary) {
      out += '\0';
    }
  }
}

void telnetSetDtr(TelnetSession& session, bool raised) {
  session.dtrRaised = raised;
  if (session.comPort.ours != OptionState::on) return;
  putComPort(session.output, ComPortCommand::setControl, raised ? comport::dtrOn : comport::dtrOff);
}

void telnetPurgeReceived(TelnetSession& session) {
  if (session.comPort.ours != OptionState::on) return;
  putComPort(session.output, ComPortCommand::purgeData, comport::purgeReceived);
}

bool telnetReady(const TelnetSession& session, long nowMs) {
  return session.comPort.ours != OptionState::asked || nowMs - session.openedAtMs >= session.answerLimitMs;
}

int telnetCarrier(const TelnetSession& session) {
  if (session.comPort.ours != OptionState::on || !session.modemMaskAnswered || !session.carrierSeen) return -1;
  return (session.modemState & comport::carrierDetect) ? 1 : 0;
}

}  // namespace burolink
