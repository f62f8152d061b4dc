#pragma once
// One report request as the operator makes it, against the simulated modem
// on COM2 and the three bureaus, in virtual time:
//
//   RequestRig rig;                 // demo configuration, sample applicant
//   rig.config.postScriptPrinter = fileFlag(true);
//   rig.pressUpToTheCalls(10);      // saves config; "jd", F10, F1, then F10
//   rig.h.keys().whenScreenShows("GETTING REPORT").escape();  // optional
//   rig.request();                  // ESC on the form after the last call
// Header only: it reports through gtest, which the support library does not link.
#include <gtest/gtest.h>

#include "config/ConfigFile.h"
#include "config/ConfigRecord.h"
#include "shell/ReportRequest.h"
#include "support/SampleApplicant.h"
#include "support/SimHarness.h"

namespace burolink {

struct RequestRig {
  SimHarness h;
  ConfigRecord config{};
  CustomerRecord customer{};

  RequestRig() {
    h.world.modemOnPort = 2;
    setDefaultConfig(config);
    fillDemoConfig(config, 2);
    customer = sampleApplicant();
  }

  // Saves `config` as "BUROLINK.cfg", then scripts the keys of a standard
  // report: the initials "jd", F10 on the form, F1 for the report type and
  // the bureau's function key (1 to 3, or 10 for all listed).
  void pressUpToTheCalls(int bureauKey) {
    EXPECT_EQ(writeConfigFile(h.app(), config), 0);
    h.keys().whenScreenShows("Your Initials?").type("jd").enter();
    h.keys().whenScreenShows("Press F10 To Pull Report").fn(10);
    h.keys().whenScreenShows("TYPE OF REPORT").fn(1);
    h.keys().whenScreenShows("BUREAU").fn(bureauKey);
  }

  // Scripts ESC for the form's "Address" heading, which shows again only
  // after the last call, and runs the request; a request that gets stuck
  // fails the test with the screen.
  void request() {
    h.keys().whenScreenShows("   Address").escape();
    try {
      requestReport(h.app(), customer);
    } catch (const VirtualTimeLimit&) {
      ADD_FAILURE() << "stuck with " << h.keys().remaining() << " keys left:\n" << h.test.dump();
    }
  }
};

}  // namespace burolink
