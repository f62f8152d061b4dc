// The receive side both serial drivers share, over a line made up here:
// what it takes from the line and what it sends back, with no device.
#include "platform/ReceiveSide.h"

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

}  // namespace
}  // namespace burolink
