#include <gtest/gtest.h>

#include <functional>
#include <string>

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
    std::function<void(App&)> run;
  };
  const Case cases[] = {
      {"findModem", [](App& app) { findModem(app); }},
      {"initModem",
       [](App& app) {
         ConfigRecord config{};
         setDefaultConfig(config);
         std::string init = "ATX4";
         initModem(app, config, init, 2400);
       }},
      {"dialBureau",
       [](App& app) {
         app.io.serial.openPort(2, standardLineFormat(2400));
         std::string number = "5551234";
         dialBureau(app, "ATDT", number, 35, "ATX4");
       }},
      {"waitForText",
       [](App& app) {
         app.io.serial.openPort(2, standardLineFormat(2400));
         waitForText(app, "-ON", 35, "SIGNING ON");
       }},
  };
  for (const Case& c : cases) {
    ModemRig rig;
    rig.t.idle.onTick.push_back([&rig](double time) {
      if (time >= 3) rig.app().vars.programEnded = true;
    });
    c.run(rig.app());
    EXPECT_LT(rig.now(), 3.2) << c.name;
    EXPECT_FALSE(rig.serial.isOpen()) << c.name;
  }
}

}  // namespace

}  // namespace burolink
