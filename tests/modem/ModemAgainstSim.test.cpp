/*
 * Runs the modem steps against a simulated modem instead of scripted answers, so that dialing,
 * carrier and hang-up act on one shared modem state. The harness's world is set up first, because
 * it decides which port has the modem and how the bureau's number answers. The steps then run in
 * the order of a real call: initialise, dial, wait for the sign-on text, hang up.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/ConfigView.h"
#include "modem/ModemLink.h"
#include "shell/ModemSearch.h"
#include "support/SimHarness.h"
#include "ui/ProgramState.h"
#include "text/TextHelpers.h"

namespace burolink {

namespace {

int occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(ModemAgainstSim, SearchFindsTheModemOnCom2Only) {
  SimHarness h;
  h.world.modemOnPort = 2;
  EXPECT_EQ(findModem(h.app()), 2);
  EXPECT_EQ(h.serial.openCount(1), 1);
  EXPECT_EQ(h.serial.openCount(2), 1);
  EXPECT_EQ(h.serial.openCount(3), 0);
  EXPECT_FALSE(h.serial.isOpen());
  EXPECT_EQ(h.sentOn(1), "at\r\n");
}

TEST(ModemAgainstSim, BusyNumberIsRedialledThenTheCallSignsOnAndHangsUp) {
  SimHarness h;
  h.world.modemOnPort = 2;
  h.world.bureau(Bureau::equifax).busyTries = 2;
  ConfigRecord config{};
  fillDemoConfig(config, 2);
  // The fields are copied by their full width, so reading them does not depend on a terminator;
  // the padding is cut off afterwards.
  std::string init = trimField(std::string(config.equifax.modemInitString, 35));
  ASSERT_TRUE(initModem(h.call(), viewOf(config), init, config.equifax.modemSpeed));
  std::string number = cutAtNul(std::string(config.equifax.phoneNumber, 25));
  std::string prefix = cutAtNul(std::string(config.dialString, 25));
  ASSERT_TRUE(dialBureau(h.call(), prefix, number, 35, init));
  // Two busy tries and the one that connects make 3 dials, and only the two busy ones are followed
  // by ATH0.
  EXPECT_EQ(h.sim.dials(), 3);
  EXPECT_EQ(occurrences(h.transcript(), init + "\r\n"), 1 + 3);  // initialisation, then every try
  EXPECT_EQ(occurrences(h.transcript(), "ATH0\r\n"), 2);
  EXPECT_EQ(h.serial.carrierWatch(), CarrierWatch::watched);
  EXPECT_EQ(h.modemState(), ModemState::connected);

  h.call().sendWakeUps = true;
  EXPECT_TRUE(waitForText(h.call(), "-ON", 35, "SIGNING ON"));
  // waitForText clears the flag itself, so a caller has to set it again before each wait that
  // needs it.
  EXPECT_FALSE(h.call().sendWakeUps);

  hangUp(h.call());
  EXPECT_EQ(h.modemState(), ModemState::command);
  ASSERT_FALSE(h.dtrLowSpans().empty());
  // hangUp must hold DTR low for at least a tenth of a second, but not much longer.
  EXPECT_GE(h.dtrLowSpans().front(), 0.1);
  EXPECT_LE(h.dtrLowSpans().front(), 0.17);
  EXPECT_FALSE(h.serial.isOpen());
}

TEST(ModemAgainstSim, ErrorToTheInitialisationStringIsATimeout) {
  SimHarness h;
  h.world.modemOnPort = 2;
  h.world.modem.errorExceptReset = true;
  ConfigRecord config{};
  fillDemoConfig(config, 2);
  std::string init = "ATV1X4M1F5";
  EXPECT_FALSE(initModem(h.call(), viewOf(config), init, 2400));
  EXPECT_TRUE(h.test.shows("TIMOUT! MODEM NOT RESPONDING"));
  EXPECT_FALSE(h.serial.isOpen());
}

}  // namespace

}  // namespace burolink
