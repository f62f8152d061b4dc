// The paced line from the simulated modem to the program, with a stand-in
// for the report behind it.
#include <gtest/gtest.h>

#include <string>

#include "LinePacer.h"

namespace burolink {
namespace {

struct StandInReport : PacedSource {
  double rate = 0;
  std::string stream;
  std::size_t pos = 0;
  double bytesPerSecond() const override { return rate; }
  bool streamFlowing() const override { return pos < stream.size(); }
  std::size_t pullStream(double, std::string& to, std::size_t max) override {
    std::size_t k = std::min(max, stream.size() - pos);
    to.append(stream, pos, k);
    pos += k;
    return k;
  }
};

TEST(SimLine, PacesQueueAndStreamAtTheLineRateFromWhenTheyBecomeReady) {
  StandInReport report;
  report.rate = 10;  // one byte every 0.1 s
  LinePacer line(report);
  std::string got;
  EXPECT_EQ(line.nextByteDue(0), simNever);
  // Idle until 5 s: the first byte is due then, not a burst for the idle time.
  line.send(5.0, "OK");
  EXPECT_EQ(line.take(4.9, got, 100), 0u);
  EXPECT_DOUBLE_EQ(line.nextByteDue(4.0), 5.0);
  EXPECT_EQ(line.take(5.0, got, 100), 1u);
  EXPECT_EQ(line.take(5.1, got, 100), 1u);
  EXPECT_EQ(got, "OK");
  // The report due at 9 s starts then, however long the line was idle; the
  // modem's own bytes go before the rest of the stream.
  got.clear();
  EXPECT_EQ(line.take(8.0, got, 100), 0u);
  line.sourceReady(9.0);
  report.stream = "REPORT";
  EXPECT_EQ(line.take(8.95, got, 100), 0u);
  EXPECT_EQ(line.take(9.25, got, 100), 3u);
  line.send(9.25, "X");
  EXPECT_EQ(line.take(9.35, got, 100), 1u);
  EXPECT_EQ(got, "REPX");
}

TEST(SimLine, WithoutAPaceEverythingReadyGoesAtOnceAndDtrLowLosesTheQueue) {
  StandInReport report;
  report.stream = std::string(100000, 'r');
  LinePacer line(report);
  line.send(1.0, "CONNECT");
  std::string got;
  EXPECT_EQ(line.take(1.0, got, 50), 50u);
  EXPECT_EQ(got.substr(0, 7), "CONNECT");
  EXPECT_EQ(line.take(1.0, got, 1000000), 100007u - 50u);
  EXPECT_DOUBLE_EQ(line.nextByteDue(2.0), simNever);

  report.rate = 10;
  line.send(3.0, "lost");
  line.discard();
  got.clear();
  EXPECT_EQ(line.take(10.0, got, 100), 0u);
}

TEST(SimLine, TheLineRateFollowsPortConnectAndServiceSpeeds) {
  struct Case {
    long lineBytesPerSecond, portSpeed, connectSpeed;
    bool connected;
    long serviceBytesPerSecond;
    double rate;
  };
  const Case cases[] = {
      {-1, 0, 0, false, 0, 240},        // no speed set: 2400 bit/s
      {-1, 9600, 0, false, 0, 960},     // the port's speed
      {-1, 9600, 1200, false, 0, 960},  // CONNECT's speed counts only once connected
      {-1, 9600, 1200, true, 0, 120},
      {-1, 9600, 0, true, 50, 50},      // the service's own slower pace
      {0, 9600, 0, false, 0, 0},        // no limit
      {0, 9600, 0, true, 50, 50},       // no line limit, the service's own pace
      {500, 9600, 0, true, 800, 500},   // a set pace below the service's
  };
  for (const Case& c : cases) {
    SimWorld world;
    world.lineBytesPerSecond = c.lineBytesPerSecond;
    world.modem.connectSpeed = c.connectSpeed;
    EXPECT_DOUBLE_EQ(pacedRate(world, c.portSpeed, c.connected, c.serviceBytesPerSecond), c.rate)
        << c.lineBytesPerSecond << " " << c.portSpeed << " " << c.connectSpeed << " " << c.connected;
  }
}

}  // namespace
}  // namespace burolink
