// The telnet and COM port option codec on its own: bytes in, bytes out, no
// socket and no clock.
#include "serial/TelnetCodec.h"

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace burolink {

namespace {

// Kept as int so they can stand in the int lists that bytes takes; 255 would not fit a signed
// char.
constexpr int IAC = 255, SB = 250, SE = 240, WILL = 251, WONT = 252, DO = 253, DONT = 254;
constexpr int BINARY = 0, SGA = 3, COMPORT = 44, ECHO = 1;
// Milliseconds a session waits for the server before data may pass regardless; telnetOpen takes it
// with the start time.
constexpr long answerLimit = 1500;

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// One COM port command from the server (its codes are ours + 100).
std::string fromServer(int command, std::initializer_list<int> value) {
  // The value goes in as given, with no doubling of IAC, so a case that wants the value 255 writes
  // IAC twice. Command 107 with the value 0x80 gives 255 250 44 107 128 255 240.
  std::string out = bytes({IAC, SB, COMPORT, command});
  for (int v : value) out += static_cast<char>(v);
  return out + bytes({IAC, SE});
}

std::string toServer(int command, std::initializer_list<int> value) { return fromServer(command, value); }

// Only the speed is set. The defaults of the other fields are what lineSettingsFor2400 expects as
// 7, 3 and 1.
ComPortLine line2400() {
  ComPortLine line;
  line.baudRate = 2400;
  return line;
}

// A session just opened, what it sent already taken.
TelnetSession opened(long nowMs = 0) {
  // The opening requests are dropped, so a test sees just what the session sends after them. They
  // still count as asked, which decides whether a later DO or WILL is an answer or a new request.
  TelnetSession session;
  telnetOpen(session, line2400(), nowMs, answerLimit);
  session.output.clear();
  return session;
}

// Decoding only takes bytes away, so the input's size is room enough; the extra byte keeps the
// buffer real when the input is empty, as in the split test. Replies do not come back here but
// gather in session.output.
std::string receive(TelnetSession& session, const std::string& input) {
  std::vector<unsigned char> data(input.size() + 1);
  std::size_t n = telnetReceive(session, reinterpret_cast<const unsigned char*>(input.data()), input.size(),
                                data.data());
  return std::string(data.begin(), data.begin() + static_cast<long>(n));
}

std::string takeOutput(TelnetSession& session) {
  std::string out = session.output;
  session.output.clear();
  return out;
}

std::string encode(const TelnetSession& session, const std::string& text) {
  std::string out;
  telnetEncode(session, reinterpret_cast<const unsigned char*>(text.data()), text.size(), out);
  return out;
}

// Everything a session goes through with a server that takes every option.
const std::string serverTakesAll = bytes({IAC, DO, BINARY, IAC, WILL, BINARY, IAC, DO, SGA, IAC, WILL, SGA,
                                          IAC, DO, COMPORT});

// 2400 is 0x0960, sent as four bytes with the highest first. The order matters, as the whole run
// is compared; it ends with DTR on (5 with 8), the modem-state mask 0x80 and a purge (12 with 1).
std::string lineSettingsFor2400() {
  return toServer(1, {0, 0, 0x09, 0x60}) + toServer(2, {7}) + toServer(3, {3}) + toServer(4, {1}) +
         toServer(5, {1}) + toServer(5, {8}) + toServer(11, {0x80}) + toServer(12, {1});
}

// Binary and suppress go-ahead are asked for both ways, but the COM port option is only offered,
// since the client side of it is ours. Data is still held here: no answer has come and no time has
// passed.
TEST(TelnetCodec, OpeningAsksForBinaryAndSuppressGoAheadBothWaysAndOffersTheComPortOption) {
  TelnetSession session;
  telnetOpen(session, line2400(), 0, answerLimit);
  EXPECT_EQ(session.output, bytes({IAC, WILL, BINARY, IAC, DO, BINARY, IAC, WILL, SGA, IAC, DO, SGA, IAC, WILL,
                                   COMPORT}));
  EXPECT_FALSE(telnetReady(session, 0));
}

TEST(TelnetCodec, TheLineSettingsGoOutOnceTheServerTakesTheComPortOptionAndNoAnswerIsAnswered) {
  TelnetSession session = opened();
  EXPECT_EQ(receive(session, serverTakesAll), "");
  // Answers to our own requests are taken silently: no echo loop.
  EXPECT_EQ(takeOutput(session), lineSettingsFor2400());
  EXPECT_TRUE(telnetReady(session, 0));
  // A repeated DO changes nothing and sends nothing.
  receive(session, bytes({IAC, DO, COMPORT, IAC, WILL, BINARY}));
  EXPECT_EQ(takeOutput(session), "");
}

TEST(TelnetCodec, LineSettingsCarryTheirValuesAndADoubledIacInsideAValue) {
  // 1200 is 0x04B0 and 115200 is 0x0001C200, each filled to four bytes.
  struct Case {
    unsigned long baud;
    unsigned char dataSize, parity, stopSize;
    std::string expected;
  } cases[] = {
      {1200, 7, 3, 1, toServer(1, {0, 0, 0x04, 0xB0}) + toServer(2, {7}) + toServer(3, {3}) + toServer(4, {1})},
      {115200, 8, 1, 2, toServer(1, {0, 0x01, 0xC2, 0x00}) + toServer(2, {8}) + toServer(3, {1}) + toServer(4, {2})},
      // 255 bits per second: the value's IAC is sent twice.
      {255, 7, 2, 1, toServer(1, {0, 0, 0, IAC, IAC}) + toServer(2, {7}) + toServer(3, {2}) + toServer(4, {1})},
  };
  for (const Case& c : cases) {
    ComPortLine line;
    line.baudRate = c.baud;
    line.dataSize = c.dataSize;
    line.parity = c.parity;
    line.stopSize = c.stopSize;
    TelnetSession session;
    telnetOpen(session, line, 0, answerLimit);
    session.output.clear();
    receive(session, bytes({IAC, DO, COMPORT}));
    EXPECT_EQ(session.output.substr(0, c.expected.size()), c.expected) << c.baud;
  }
}

TEST(TelnetCodec, IacInTheDataIsDoubledGoingOutAndSingledComingIn) {
  TelnetSession session = opened();
  // With binary taken in both directions, CR and NUL have no special meaning, so IAC is the one
  // byte that changes.
  receive(session, serverTakesAll);
  struct Case {
    std::string wire, data;
  } incoming[] = {
      {bytes({'a', IAC, IAC, 'b'}), bytes({'a', IAC, 'b'})},
      {bytes({IAC, IAC, IAC, IAC}), bytes({IAC, IAC})},
      {bytes({IAC, IAC}), bytes({IAC})},
      // A command between data bytes leaves the data whole.
      {bytes({'x', IAC, 241, 'y'}), "xy"},
      {bytes({0x13, IAC, IAC, 0x11}), bytes({0x13, IAC, 0x11})},
  };
  for (const Case& c : incoming) EXPECT_EQ(receive(session, c.wire), c.data);
  struct Out {
    std::string data, wire;
  } outgoing[] = {
      {bytes({IAC}), bytes({IAC, IAC})},
      {bytes({'a', IAC, IAC, 'b'}), bytes({'a', IAC, IAC, IAC, IAC, 'b'})},
      {"ATDT\r", "ATDT\r"},  // binary: a CR goes alone
      {bytes({0, 13, 0}), bytes({0, 13, 0})},
  };
  for (const Out& c : outgoing) EXPECT_EQ(encode(session, c.data), c.wire);
}

TEST(TelnetCodec, OutsideBinaryModeCrTakesANulBothWays) {
  TelnetSession session = opened();
  receive(session, bytes({IAC, DONT, BINARY, IAC, WONT, BINARY, IAC, DO, COMPORT}));
  EXPECT_EQ(encode(session, "AT\r"), bytes({'A', 'T', 13, 0}));
  EXPECT_EQ(encode(session, bytes({IAC})), bytes({IAC, IAC}));
  EXPECT_EQ(receive(session, bytes({'O', 'K', 13, 0, 10})), bytes({'O', 'K', 13, 10}));
  // A NUL that follows anything but a CR is data.
  EXPECT_EQ(receive(session, bytes({'a', 0})), bytes({'a', 0}));
}

// A stream that crosses every state of the decoder.
const std::string everyState =
    bytes({'A', IAC, IAC}) + serverTakesAll + bytes({'B', IAC, WILL, ECHO}) + fromServer(111, {0x80}) +
    fromServer(107, {0x80}) + bytes({'C', 13, 0}) + fromServer(100, {}) + fromServer(105, {8}) +
    bytes({IAC, 241, 'D'}) + fromServer(107, {IAC, IAC}) + bytes({IAC, IAC, 'E'});

TEST(TelnetCodec, ASequenceSplitAtAnyByteDecodesAsTheWholeDoes) {
  TelnetSession whole = opened();
  const std::string wholeData = receive(whole, everyState);
  // The 13 and 0 both stay, since this stream turns binary on before them. The option answers, the
  // notices and command 241 leave no data.
  ASSERT_EQ(wholeData, bytes({'A', IAC, 'B', 'C', 13, 0, 'D', IAC, 'E'}));
  // Two cuts give three pieces, some of them empty. The stream has 66 bytes, so 67 * 68 / 2 = 2278
  // pairs are tried.
  for (std::size_t cut = 0; cut <= everyState.size(); ++cut) {
    for (std::size_t second = cut; second <= everyState.size(); ++second) {
      TelnetSession split = opened();
      std::string data = receive(split, everyState.substr(0, cut));
      data += receive(split, everyState.substr(cut, second - cut));
      data += receive(split, everyState.substr(second));
      ASSERT_EQ(data, wholeData) << "cut at " << cut << " and " << second;
      // Equal data is not enough: the replies, the carrier and the flag set by an answer must
      // survive the cuts too.
      ASSERT_EQ(split.output, whole.output) << "cut at " << cut << " and " << second;
      ASSERT_EQ(telnetCarrier(split), telnetCarrier(whole));
      ASSERT_EQ(split.controlAnswered, whole.controlAnswered);
    }
  }
}

TEST(TelnetCodec, RefusedAndUnknownOptionsAreAnsweredOnceAndNeverAskedAgain) {
  // opened has already asked for binary, so DONT BINARY is the answer to that and gets no reply.
  // After a DO it is a change instead and is confirmed with WONT. Refusing what is off already,
  // like ECHO, stays silent, or two ends could answer each other for ever.
  struct Case {
    const char* what;
    std::string fromServer;
    std::string reply;
  } cases[] = {
      {"refused binary, our side", bytes({IAC, DONT, BINARY}), ""},
      {"refused binary, their side", bytes({IAC, WONT, BINARY}), ""},
      {"refused com port", bytes({IAC, DONT, COMPORT}), ""},
      {"unknown option offered", bytes({IAC, WILL, ECHO}), bytes({IAC, DONT, ECHO})},
      {"unknown option asked", bytes({IAC, DO, ECHO}), bytes({IAC, WONT, ECHO})},
      {"unknown option kept off", bytes({IAC, DONT, ECHO, IAC, WONT, ECHO}), ""},
      {"server would be the client", bytes({IAC, WILL, COMPORT}), bytes({IAC, DONT, COMPORT})},
      {"binary dropped after taken", bytes({IAC, DO, BINARY, IAC, DONT, BINARY}), bytes({IAC, WONT, BINARY})},
      {"binary taken again unasked", bytes({IAC, DONT, BINARY, IAC, DO, BINARY}), bytes({IAC, WILL, BINARY})},
  };
  for (const Case& c : cases) {
    TelnetSession session = opened();
    EXPECT_EQ(receive(session, c.fromServer), "") << c.what;
    EXPECT_EQ(takeOutput(session), c.reply) << c.what;
  }
}

TEST(TelnetCodec, ARefusedComPortOptionLeavesDataFreeAndTheConnectionAsTheCarrier) {
  TelnetSession session = opened();
  receive(session, bytes({IAC, DONT, COMPORT}));
  // A refusal settles the question at once, with no wait for the bound. The -1 below means the
  // modem's lines say nothing and the connection itself is the carrier.
  EXPECT_TRUE(telnetReady(session, 0));
  EXPECT_EQ(telnetCarrier(session), -1);
  // Nothing about the line crosses to a server that has no port option.
  telnetSetDtr(session, false);
  telnetPurgeReceived(session);
  EXPECT_EQ(session.output, "");
}

TEST(TelnetCodec, AServerThatNeverAnswersHoldsDataOnlyUntilTheBound) {
  TelnetSession session = opened(1000);
  EXPECT_FALSE(telnetReady(session, 1000));
  // The bound runs from the opening time: opened at 1000, still held at 2499, free at 2500.
  EXPECT_FALSE(telnetReady(session, 1000 + answerLimit - 1));
  EXPECT_TRUE(telnetReady(session, 1000 + answerLimit));
  EXPECT_EQ(telnetCarrier(session), -1);
  // DTR set meanwhile is kept for the settings, not sent on its own.
  telnetSetDtr(session, false);
  EXPECT_EQ(session.output, "");
  // The option can still be taken after the bound has passed. The settings sent then carry the DTR
  // asked for last, 9 for off, and not the 8 of a fresh session.
  receive(session, bytes({IAC, DO, COMPORT}));
  EXPECT_NE(session.output.find(toServer(5, {9})), std::string::npos);
  EXPECT_EQ(session.output.find(toServer(5, {8})), std::string::npos);
}

TEST(TelnetCodec, TheCarrierFollowsNotifyModemStateOnceTheMaskIsTaken) {
  // The carrier is -1 while the modem's lines do not count, else 1 for up and 0 for down. The bit
  // read from a notice is 0x80: 0xB8 has it and 0x30 has not. Data is needed once only: in "DCD
  // back" the line falls and rises again without new data and gives 1.
  struct Case {
    const char* what;
    std::string fromServer;
    int carrier;
  } cases[] = {
      {"option only", bytes({IAC, DO, COMPORT}), -1},
      {"mask never answered", bytes({IAC, DO, COMPORT}) + fromServer(107, {0x80}), -1},
      {"mask answered, no notice yet", bytes({IAC, DO, COMPORT}) + fromServer(111, {0x80}), -1},
      // The modem's lines count once data came while DCD was high.
      {"DCD up, data", bytes({IAC, DO, COMPORT}) + fromServer(111, {0x80}) + fromServer(107, {0x80}) + "x", 1},
      {"DCD up, data as a doubled IAC", bytes({IAC, DO, COMPORT}) + fromServer(111, {0x80}) +
                                            fromServer(107, {0x80}) + bytes({IAC, IAC}), 1},
      {"DCD up with other lines and deltas", bytes({IAC, DO, COMPORT}) + fromServer(111, {0x80}) +
                                                 fromServer(107, {0xB8}) + "x", 1},
      // Never high while data came: a device without modem lines (or DCD
      // not wired), so the connection is the carrier. sredird reports DCD
      // high, then low, before any data.
      {"DCD up, no data yet", bytes({IAC, DO, COMPORT}) + fromServer(111, {0x80}) + fromServer(107, {0x80}), -1},
      {"DCD never up", bytes({IAC, DO, COMPORT}) + fromServer(111, {0x80}) + fromServer(107, {0x30}) + "x", -1},
      {"DCD up and down before data", bytes({IAC, DO, COMPORT}) + fromServer(107, {0x33}) + fromServer(111, {0x80}) +
                                          fromServer(107, {0x80}) + fromServer(107, {0x00}) + "CONNECT", -1},
      {"data before DCD up", bytes({IAC, DO, COMPORT}) + fromServer(111, {0x80}) + "x" + fromServer(107, {0x80}), -1},
      {"DCD dropped", bytes({IAC, DO, COMPORT}) + fromServer(111, {0x80}) + fromServer(107, {0x80}) + "x" +
                          fromServer(107, {0x08}), 0},
      {"DCD back", bytes({IAC, DO, COMPORT}) + fromServer(111, {0x80}) + fromServer(107, {0x88}) + "x" +
                       fromServer(107, {0x08}) + fromServer(107, {0x88}), 1},
      {"empty notice ignored", bytes({IAC, DO, COMPORT}) + fromServer(111, {0x80}) + fromServer(107, {0x80}) + "x" +
                                   fromServer(107, {}), 1},
  };
  for (const Case& c : cases) {
    TelnetSession session = opened();
    receive(session, c.fromServer);
    EXPECT_EQ(telnetCarrier(session), c.carrier) << c.what;
  }
}

TEST(TelnetCodec, DtrAndPurgeCrossAsComPortCommandsOnceTheOptionIsTaken) {
  TelnetSession session = opened();
  receive(session, serverTakesAll);
  // The line settings already sent a DTR and a purge of their own, so they are cleared away before
  // the exact comparison.
  session.output.clear();
  telnetSetDtr(session, false);
  telnetSetDtr(session, true);
  telnetPurgeReceived(session);
  EXPECT_EQ(session.output, toServer(5, {9}) + toServer(5, {8}) + toServer(12, {1}));
  receive(session, fromServer(105, {9}) + fromServer(112, {1}));
  EXPECT_TRUE(session.controlAnswered);
  // Counts answers, not requests: two purges have gone out by now, the one with the settings and
  // the one above, but one answer has come.
  EXPECT_EQ(session.purgesAnswered, 1);
}

TEST(TelnetCodec, TheServerAsksForOurSignatureAndFlowNoticesAreKept) {
  TelnetSession session = opened();
  receive(session, serverTakesAll);
  session.output.clear();
  // An empty value makes command 100 a request, and our name goes back under code 0.
  receive(session, fromServer(100, {}));
  EXPECT_EQ(session.output, toServer(0, {'B', 'U', 'R', 'O', 'L', 'I', 'N', 'K'}));
  session.output.clear();
  // The server's own signature is only information.
  receive(session, fromServer(100, {'s', 'e', 'r'}));
  EXPECT_EQ(session.output, "");
  receive(session, fromServer(108, {}));
  EXPECT_TRUE(session.suspended);
  receive(session, fromServer(109, {}));
  EXPECT_FALSE(session.suspended);
}

TEST(TelnetCodec, AnOverlongOrBrokenSubnegotiationIsDroppedAndDataGoesOn) {
  TelnetSession session = opened();
  receive(session, bytes({IAC, DO, COMPORT}) + fromServer(111, {0x80}));
  // 200 value bytes are far more than a notice needs, yet they must stay under
  // telnetSubnegotiationBound, past which the session would break and the "ok" would be lost.
  std::string longOne = bytes({IAC, SB, COMPORT, 107});
  longOne += std::string(200, '\0');
  longOne += bytes({IAC, SE});
  EXPECT_EQ(receive(session, longOne + "ok"), "ok");
  EXPECT_EQ(telnetCarrier(session), -1);  // the overlong notice did not count
  // IAC and anything but SE ends a subnegotiation; the byte after is data.
  EXPECT_EQ(receive(session, bytes({IAC, SB, COMPORT, 107, 0x80, IAC, 'x', 'y'})), "y");
}

// Outside binary mode the decoder drops the NUL after a CR: a stream that
// crosses that rule at every place, fed whole, byte by byte and in pieces.
TEST(TelnetCodec, AStreamIsDecodedTheSameWhateverItsPieces) {
  // The NUL after a CR is dropped even with command 241 between them, but kept after a doubled
  // IAC, which is data of its own. The CR and NUL inside the notice are its value and give no
  // data. The last CR ends the stream and leaves the decoder watching for a NUL in the next call.
  const std::string nonBinary = bytes({IAC, DONT, BINARY, IAC, WONT, BINARY, IAC, DO, COMPORT, 'a', 13, 0, 0, 13,
                                       IAC, IAC, 0, 13, IAC, 241, 0, 13, 13, 0, 'b', 0}) +
                                fromServer(107, {13, 0}) + bytes({13, 0, 13});
  for (const std::string& stream : {everyState, nonBinary}) {
    TelnetSession whole = opened();
    const std::string wholeData = receive(whole, stream);
    TelnetSession single = opened();
    std::string data;
    for (char c : stream) data += receive(single, std::string(1, c));
    EXPECT_EQ(data, wholeData);
    EXPECT_EQ(single.output, whole.output);
    // Without this state a NUL at the start of the next piece would pass as data.
    EXPECT_EQ(single.afterCarriageReturn, whole.afterCarriageReturn);
  }
  TelnetSession session = opened();
  EXPECT_EQ(receive(session, nonBinary), bytes({'a', 13, 0, 13, IAC, 0, 13, 13, 13, 'b', 0, 13, 13}));
}

// A broken server ends the connection instead of swallowing the report or
// the memory: the data before the fault is kept, nothing after it.
TEST(TelnetCodec, ASubnegotiationOrRepliesPastTheirBoundBreakTheSession) {
  const std::string opening = bytes({IAC, DO, COMPORT});
  std::string endless = bytes({IAC, SB, COMPORT, 107}) + std::string(telnetSubnegotiationBound, 'x');
  std::string longButEnded = bytes({IAC, SB, COMPORT, 107}) + std::string(telnetSubnegotiationBound - 8, 'x') +
                             bytes({IAC, SE});
  // The bound counts bytes as they arrive, not the value they decode to: these pairs decode to
  // about half of it and still go past.
  std::string doubledIacs = bytes({IAC, SB, COMPORT, 107});
  for (std::size_t i = 0; i < telnetSubnegotiationBound / 2 + 1; ++i) doubledIacs += bytes({IAC, IAC});
  // Each DO ECHO adds a refusal of three bytes, so telnetOutputBound / 3 + 2 of them overfill an
  // output that nobody empties. The 300 bytes of the last case are 100 requests and make 300 bytes
  // of replies, which fit.
  std::string requests;
  for (std::size_t i = 0; i < telnetOutputBound / 3 + 2; ++i) requests += bytes({IAC, DO, ECHO});
  struct Case {
    const char* what;
    std::string input;
    bool broken;
    std::string data;
  } cases[] = {
      {"never ended", "ok" + endless + "lost", true, "ok"},
      {"long but ended", "ok" + longButEnded + "on", false, "okon"},
      {"doubled IACs count", "ok" + doubledIacs + "lost", true, "ok"},
      {"requests never read", requests + "lost", true, ""},
      {"requests read in time", requests.substr(0, 300) + "on", false, "on"},
  };
  for (const Case& c : cases) {
    TelnetSession session = opened();
    receive(session, opening);
    session.output.clear();
    EXPECT_EQ(receive(session, c.input), c.data) << c.what;
    EXPECT_EQ(session.broken, c.broken) << c.what;
    // The reply that crosses the bound may be there whole, hence the three bytes over.
    EXPECT_LE(session.output.size(), telnetOutputBound + 3) << c.what;
    // Once broken, nothing more is decoded.
    if (c.broken) {
      EXPECT_EQ(receive(session, "more"), "") << c.what;
    }
  }
}

}  // namespace

}  // namespace burolink
