#pragma once
// Telnet with the COM port option (RFC 2217), the client's side, as a port
// server such as ser2net expects it. Pure: no I/O and no clock. The driver
// hands in what the socket gave and the time; it takes back the data bytes
// and the bytes to write to the socket.
#include <cstddef>
#include <string>

namespace burolink {

namespace telnet {
constexpr unsigned char se = 240;
constexpr unsigned char sb = 250;
constexpr unsigned char will = 251;
constexpr unsigned char wont = 252;
constexpr unsigned char doOption = 253;
constexpr unsigned char dont = 254;
constexpr unsigned char iac = 255;
}  // namespace telnet

enum class TelnetOption : unsigned char { binary = 0, suppressGoAhead = 3, comPort = 44 };

// The client's commands; the server answers each with its code + 100.
enum class ComPortCommand : unsigned char {
  signature = 0,
  setBaudRate = 1,
  setDataSize = 2,
  setParity = 3,
  setStopSize = 4,
  setControl = 5,
  notifyLineState = 6,
  notifyModemState = 7,
  flowControlSuspend = 8,
  flowControlResume = 9,
  setLineStateMask = 10,
  setModemStateMask = 11,
  purgeData = 12,
};
constexpr unsigned char comPortAnswerOffset = 100;

// Values of the commands as they cross the network.
namespace comport {
constexpr unsigned char parityNone = 1;
constexpr unsigned char parityOdd = 2;
constexpr unsigned char parityEven = 3;
constexpr unsigned char stopOne = 1;
constexpr unsigned char stopTwo = 2;
constexpr unsigned char noFlowControl = 1;
constexpr unsigned char xonXoffFlowControl = 2;
constexpr unsigned char hardwareFlowControl = 3;
constexpr unsigned char dtrOn = 8;
constexpr unsigned char dtrOff = 9;
constexpr unsigned char purgeReceived = 1;  // what the server holds from the device
constexpr unsigned char carrierDetect = 0x80;
}  // namespace comport

// The line as the server is asked to set it, in the option's own values.
struct ComPortLine {
  unsigned long baudRate = 0;
  unsigned char dataSize = 7;
  unsigned char parity = comport::parityEven;
  unsigned char stopSize = comport::stopOne;
  unsigned char flowControl = comport::noFlowControl;
};

// One side of one option. We only ever ask for an option, never to drop it,
// so a refused one is not asked again (no negotiation loop).
enum class OptionState { off, asked, on, refused };

struct TelnetOptionPair {
  OptionState ours = OptionState::off;    // WILL / WONT from us, DO / DONT from the server
  OptionState theirs = OptionState::off;  // WILL / WONT from the server, DO / DONT from us
};

enum class TelnetReadState { data, command, option, subnegotiation, subnegotiationCommand };

// What is kept of one subnegotiation: every answer we act on is shorter.
constexpr std::size_t telnetSubnegotiationLimit = 64;
// Longer than this, or unfinished past it, a subnegotiation is no server's
// answer but a broken stream that would swallow the data behind it.
constexpr std::size_t telnetSubnegotiationBound = 4096;
// Replies waiting in session.output for a server that does not read them.
constexpr std::size_t telnetOutputBound = 16384;

struct TelnetSession {
  TelnetOptionPair binary;
  TelnetOptionPair suppressGoAhead;
  TelnetOptionPair comPort;  // only ours: the server is the port

  // Where the decoder stands between two pieces of input.
  TelnetReadState readState = TelnetReadState::data;
  unsigned char verb = 0;            // WILL, WONT, DO or DONT waiting for its option
  bool afterCarriageReturn = false;  // a NUL next is the NVT's padding
  unsigned char sub[telnetSubnegotiationLimit] = {};
  std::size_t subLength = 0;
  bool subTooLong = false;
  std::size_t subSeen = 0;  // bytes of the subnegotiation so far, kept or not
  // The server broke the protocol: nothing more is decoded, the connection
  // has to end.
  bool broken = false;

  ComPortLine line;
  bool dtrRaised = true;
  long openedAtMs = 0;
  long answerLimitMs = 1500;  // how long data waits for the server to take the option

  // What the server answered or told.
  bool lineAnswered = false;       // SET-BAUDRATE
  bool controlAnswered = false;    // SET-CONTROL: the server has the lines
  bool modemMaskAnswered = false;  // SET-MODEMSTATE-MASK: its notices can be trusted
  int modemState = -1;             // last NOTIFY-MODEMSTATE, -1 before any
  bool carrierSeen = false;        // data came while DCD was reported high
  bool suspended = false;          // FLOWCONTROL-SUSPEND until FLOWCONTROL-RESUME
  int purgesAnswered = 0;

  std::string output;  // to be written to the socket, in order
};

// Starts the session: asks for BINARY and SUPPRESS-GO-AHEAD both ways and
// offers COM-PORT-OPTION. The line settings go out once the server takes it.
void telnetOpen(TelnetSession& session, const ComPortLine& line, long nowMs, long answerLimitMs);

// Decodes what the server sent. The data bytes are written to `data` (room
// for `count` is always enough) and their number returned; replies and
// answers are appended to session.output. A subnegotiation past its bound,
// or replies past theirs, set session.broken: the data before the fault is
// returned, nothing after it.
std::size_t telnetReceive(TelnetSession& session, const unsigned char* bytes, std::size_t count,
                          unsigned char* data);

// Appends data for the server: IAC doubled, and CR followed by NUL while
// our side is not in binary mode.
void telnetEncode(const TelnetSession& session, const unsigned char* bytes, std::size_t count,
                  std::string& out);

// DTR on or off (SET-CONTROL); before the option is taken only remembered.
void telnetSetDtr(TelnetSession& session, bool raised);
// Drops what the server holds from the device (PURGE-DATA).
void telnetPurgeReceived(TelnetSession& session);

// True once data may be sent: the server took or refused COM-PORT-OPTION, so
// the settings are ahead of the data, or it kept silent past the bound.
bool telnetReady(const TelnetSession& session, long nowMs);

// 1 carrier present, 0 lost, -1 when the server does not report its modem
// lines (then the connection itself is the carrier). A server whose reports
// never showed DCD high while data came since the session opened has a
// device without modem lines behind it (or its DCD is not wired): it counts
// as not reporting.
int telnetCarrier(const TelnetSession& session);

}  // namespace burolink
