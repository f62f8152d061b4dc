// Known passwords through the configuration screen and all three calls:
// they appear in "BUROLINK.cfg" and on the line to their own bureau, and
// nowhere else: no screen cell, no report file, no printer byte. Files with
// passwords or personal data are readable by their owner only, whatever the umask.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "config/ConfigView.h"
#include "bureau/BureauCalls.h"
#include "bureau/ReportOutputs.h"
#include "config/ConfigFile.h"
#include "config/ConfigScreens.h"
#include "customer/CustomerRecord.h"
#include "support/SimHarness.h"
#include "text/TextField.h"

namespace burolink {

namespace {

using std::string;

// Every screen the program shows while it waits, as one text.
struct ScreenWatch {
  string seen;
  explicit ScreenWatch(TestPlatform& t) {
    t.idle.onTick.push_back([this, &t](double) { seen += t.dump(); });
  }
};

int modeOf(const string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 0777);
}

TEST(Secrets, PasswordsAppearOnlyInTheConfigurationFileAndOnTheirOwnLine) {
  mode_t oldMask = umask(0);
  SimHarness h;
  h.world.modemOnPort = 2;
  ScreenWatch watch(h.test);
  App& app = h.app();
  app.vars.debugMode = true;  // Credit.inf too
  app.vars.captureToFile = false;  // the printer route, and Credit.rpt by debug mode

  ConfigRecord config{};
  setDefaultConfig(config);
  fillDemoConfig(config, 2);
  // Not the examples the bureau screen prints beside the fields.
  const string codes[] = {"771QZ08-55", "R5521,998", "402211XRV"};
  BureauBlock* blocks[] = {&config.equifax, &config.transUnion, &config.trw};
  Bureau kinds[] = {Bureau::equifax, Bureau::transUnion, Bureau::trw};
  for (int i = 0; i < 3; ++i) {
    setConfigText(blocks[i]->password, sizeof blocks[i]->password, codes[i]);
    h.world.bureau(kinds[i]).code = codes[i];
  }
  // The bureau screen, walked through every field and left with ESC.
  for (int i = 0; i < 20; ++i) h.keys().tab();
  h.keys().escape();
  editBureauData(app, config);
  watch.seen += h.test.dump();
  ASSERT_EQ(writeConfigFile(app, config), 0);

  CustomerRecord customer{};
  assignText(customer.initials, "JD");
  assignText(customer.firstName, "JOHN");
  assignText(customer.lastName, "SAMPLE");
  customer.ssn = 123456789;
  CallContext call = screenCallContext(app);
  runEquifaxCall(call, viewOf(config), customer, ReportType::standard);
  runTransUnionCall(call, viewOf(config), customer, ReportType::standard);
  runTrwCall(call, viewOf(config), customer, ReportType::standard);
  watch.seen += h.test.dump();
  umask(oldMask);

  ASSERT_TRUE(h.log(Bureau::trw).signedOn);
  string cfg = h.test.dir.read(configFileName);
  string inf = h.test.dir.read(inquiryFileName);
  string rpt = h.test.dir.read(reportFileName);
  EXPECT_FALSE(inf.empty());
  for (const string& code : codes) {
    SCOPED_TRACE(code);
    EXPECT_NE(cfg.find(code), string::npos);
    EXPECT_EQ(watch.seen.find(code), string::npos) << "on the screen";
    EXPECT_EQ(inf.find(code), string::npos) << "in Credit.inf";
    EXPECT_EQ(rpt.find(code), string::npos) << "in Credit.rpt";
    EXPECT_EQ(h.test.printer.output.find(code), string::npos) << "on the printer";
  }
  EXPECT_NE(inf.find(string(codes[2].size(), '*')), string::npos);
  // Each code went only to its own bureau.
  EXPECT_NE(h.log(Bureau::equifax).signOnLine.find(codes[0]), string::npos);
  EXPECT_EQ(h.log(Bureau::equifax).signOnLine.find(codes[2]), string::npos);
  for (const char* name : {configFileName, inquiryFileName, reportFileName}) {
    EXPECT_EQ(modeOf(h.test.dir.file(name)), 0600) << name;
  }
}

}  // namespace

}  // namespace burolink
