// The receive side both serial drivers share, over a line made up here:
// what it takes from the line and what it sends back, with no device.
#include "serial/ReceiveSide.h"

#include <string>

#include <gtest/gtest.h>

namespace burolink {
namespace {

constexpr int hourMs = 3600 * 1000;

// A far end that sends `perPull` bytes each time it is asked, for ever.
struct EndlessLine : ReceiveHooks {
  explicit EndlessLine(ReceiveSide& s, int n) : side(s), perPull(n) {}
  bool pullInput() override {
    ++pulls;
    std::string bytes(static_cast<std::size_t>(perPull), 'x');
    side.take(reinterpret_cast<const unsigned char*>(bytes.data()), perPull);
    side.holdFarEndIfFull(*this);
    return true;
  }
  bool sendFlowByte(unsigned char byte) override {
    sent += static_cast<char>(byte);
    return true;
  }
  bool checkCarrierLost() override {
    ++carrierChecks;
    return false;
  }
  bool carrierKnownLost() const override { return false; }

  ReceiveSide& side;
  int perPull;
  int pulls = 0;
  int carrierChecks = 0;
  std::string sent;
};

TEST(ReceiveSide, FlushingALineThatNeverStopsEndsAndLetsTheFarEndGo) {
  ReceiveSide side(hourMs);
  side.open(true, CarrierWatch::ignored);
  EndlessLine line(side, serialRingSize);
  side.flush(line);
  EXPECT_EQ(line.pulls, 64);
  EXPECT_EQ(side.room(), serialRingSize);
  // Stopped when the ring first filled, let go once it was emptied.
  const std::string stopThenGo{static_cast<char>(xoffByte), static_cast<char>(xonByte)};
  EXPECT_EQ(line.sent, stopThenGo);
}

TEST(ReceiveSide, PollingLoopsUseTheCarrierIntervalOnlyWhileTheCarrierIsWatched) {
  struct Case {
    CarrierWatch watch;
    int carrierChecks;  // the line asked by 100 passes
    bool dueAfterwards;  // a driver's own carrierLost may still ask at once
  };
  for (Case c : {Case{CarrierWatch::ignored, 0, true}, Case{CarrierWatch::watched, 1, false}}) {
    SCOPED_TRACE(static_cast<int>(c.watch));
    ReceiveSide side(hourMs);
    side.open(false, c.watch);
    EndlessLine line(side, 1);
    for (int pass = 0; pass < 100; ++pass) ASSERT_EQ(side.dataWaiting(line), 1);
    EXPECT_EQ(line.carrierChecks, c.carrierChecks);
    EXPECT_EQ(side.carrierCheckDue(), c.dueAfterwards);
  }
}

// Bytes that wait while the watched carrier reads low are held back, and
// the receive side remembers it until the port opens again.
TEST(ReceiveSide, BytesHeldByALowCarrierAreRemembered) {
  struct LowLine : EndlessLine {
    using EndlessLine::EndlessLine;
    bool lost = false;
    bool checkCarrierLost() override { return lost; }
    bool carrierKnownLost() const override { return lost; }
  };
  ReceiveSide side(0);
  LowLine line(side, 4);
  side.open(false, CarrierWatch::watched);
  EXPECT_EQ(side.dataWaiting(line), 1);
  EXPECT_FALSE(side.heldByLowCarrier());
  line.lost = true;
  EXPECT_EQ(side.dataWaiting(line), 0);
  EXPECT_TRUE(side.heldByLowCarrier());
  side.open(false, CarrierWatch::ignored);
  EXPECT_FALSE(side.heldByLowCarrier());
}

// What the far end hears depends on whether the reader keeps up: a reader
// that empties the ring a block a pass never stops it, one that leaves
// more than the XOFF mark behind (small blocks, a byte a pass, a program
// busy at a slow printer) stops it, and lets it go once the ring drains.
TEST(ReceiveSide, TheFarEndIsStoppedOnlyWhenTheReaderFallsBehind) {
  const std::string xoff(1, static_cast<char>(xoffByte));
  const std::string xonXoff = xoff + static_cast<char>(xonByte);
  struct Case {
    const char* name;
    int block;        // bytes a pass takes with readBlock; 0: a byte a pass
    int busyPasses;   // passes spent at a slow printer, keeping the line
    std::string sentWhileBusy;
    std::string sentAtTheEnd;  // after the reader emptied the ring
  };
  const Case cases[] = {
      {"blocks that empty the ring", serialRingSize, 0, "", ""},
      {"blocks that leave more than the mark", 100, 0, "", xonXoff},
      {"a byte a pass", 0, 0, "", xonXoff},
      {"a slow printer between blocks", serialRingSize, 3, xoff, xonXoff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReceiveSide side(hourMs);
    side.open(true, CarrierWatch::ignored);
    EndlessLine line(side, 700);
    unsigned char block[serialRingSize];
    auto pass = [&] {
      if (c.block > 0) return side.readBlock(line, block, c.block);
      return side.dataWaiting(line) ? (side.readChar(line), 1) : 0;
    };
    for (int round = 0; round < 2000; ++round) ASSERT_GT(pass(), 0);
    for (int busy = 0; busy < c.busyPasses; ++busy) side.keepReceiving(line);
    EXPECT_EQ(line.sent.substr(0, c.sentWhileBusy.size()), c.sentWhileBusy);
    line.perPull = 0;  // the far end has sent all it had
    while (side.room() < serialRingSize) ASSERT_GT(pass(), 0);
    EXPECT_EQ(line.sent, c.sentAtTheEnd);
  }
}

// Flow bytes among the data act at once and never reach the ring, however
// the runs between them fall.
TEST(ReceiveSide, FlowBytesAmongTheDataHoldAndReleaseAndAreTakenOut) {
  const char xon = static_cast<char>(xonByte);
  const char xoff = static_cast<char>(xoffByte);
  struct Case {
    std::string received;
    std::string kept;
    bool held;
  };
  const Case cases[] = {
      {"plain text", "plain text", false},
      {std::string(1, xoff), "", true},
      {std::string("ab") + xoff, "ab", true},
      {std::string(1, xoff) + "a" + xon + "b", "ab", false},
      {std::string("a") + xon + xon + xoff + xoff + "b" + xoff + "c", "abc", true},
      {std::string(3000, 'x') + xoff + "y", std::string(serialRingSize, 'x'), true},
  };
  for (const Case& c : cases) {
    ReceiveSide side(hourMs);
    side.open(true, CarrierWatch::ignored);
    side.take(reinterpret_cast<const unsigned char*>(c.received.data()), static_cast<long>(c.received.size()));
    EXPECT_EQ(side.heldByFarEnd(), c.held) << c.received.size();
    EndlessLine line(side, 0);
    std::string kept;
    unsigned char block[serialRingSize];
    for (int n; (n = side.readBlock(line, block, serialRingSize)) > 0;) kept.append(reinterpret_cast<char*>(block), static_cast<std::size_t>(n));
    EXPECT_EQ(kept, c.kept);
  }
}

}  // namespace
}  // namespace burolink
