/*
 * Checks that the modem steps give up soon after the program is marked as ended, even though
 * nothing on the line or keyboard would end their waits. Each step runs on a fresh rig, and the
 * clock's idle ticks raise the flag in the middle of a wait.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "config/ConfigView.h"
#include "config/ConfigFile.h"
#include "modem/ModemLink.h"
#include "modem/ModemRig.h"
#include "shell/ModemSearch.h"
#include "ui/ProgramState.h"

namespace burolink {

namespace {

// A silent line: every operation would wait its full time, or for ever.
TEST(ModemLoops, EveryWaitStopsOnceTheProgramHasEnded) {
  struct Case {
    const char* name;
    std::function<void(ModemRig&)> run;
  };
  const Case cases[] = {
      {"findModem", [](ModemRig& rig) { findModem(rig.app()); }},
      {"initModem",
       [](ModemRig& rig) {
         CallContext& call = rig.call();
         ConfigRecord config{};
         setDefaultConfig(config);
         std::string init = "ATX4";
         initModem(call, viewOf(config), init, 2400);
       }},
      {"dialBureau",
       [](ModemRig& rig) {
         CallContext& call = rig.call();
         // dialBureau and waitForText work on a port that is already open, so their cases open it
         // first; findModem and initModem open their own.
         call.serial.openPort(2, standardLineFormat(2400));
         std::string number = "5551234";
         dialBureau(call, "ATDT", number, 35, "ATX4");
       }},
      {"waitForText",
       [](ModemRig& rig) {
         CallContext& call = rig.call();
         call.serial.openPort(2, standardLineFormat(2400));
         waitForText(call, "-ON", 35, "SIGNING ON");
       }},
  };
  for (const Case& c : cases) {
    ModemRig rig;
    rig.t.idle.onTick.push_back([&rig](double time) {
      if (time >= 3) rig.app().vars.programEnded = true;
    });
    c.run(rig);
    // The flag goes up at 3 seconds, which leaves a step 0.2 seconds to notice it and close the
    // port.
    EXPECT_LT(rig.now(), 3.2) << c.name;
    EXPECT_FALSE(rig.serial.isOpen()) << c.name;
  }
}

}  // namespace

}  // namespace burolink
