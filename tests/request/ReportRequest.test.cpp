#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "config/ConfigView.h"
#include "config/ConfigRecord.h"
#include "customer/CustomerRecord.h"
#include "shell/ReportRequest.h"
#include "support/TestPlatform.h"
#include "text/TextField.h"

namespace burolink {

namespace {

// Counts the closes, so that a test can demand exactly one per request, whichever way the request
// ended.
class CountingSerial : public AbsentSerial {
 public:
  void closePort() override { ++closes; }
  int closes = 0;
};

struct CallRecord {
  std::string bureau;
  ReportType reportType;
  std::string password;  // of the bureau, from the configuration the call was given
  std::int32_t ssn;
  bool captureToFile;  // as the call found the switch
};

// One bit for each bureau, so that sets combine with |: equifax | trw is 5. These are not the
// values chooseBureau returns, which are key codes such as 61 for TRW.
enum Bureaus { equifax = 1, transUnion = 2, trw = 4 };

// Builds a zeroed record in which the chosen bureaus have a password. Equifax and Trans Union,
// when left out, keep zero bytes while TRW gets blanks, so both forms of an empty password are
// exercised.
ConfigRecord configWith(int bureaus) {
  ConfigRecord config{};
  if (bureaus & equifax) assignText(config.equifax.password, "EQPASS");
  if (bureaus & transUnion) assignText(config.transUnion.password, "TUPASS");
  if (bureaus & trw) assignText(config.trw.password, "TRWPASS");
  // A password of blanks does not list its bureau.
  if (!(bureaus & trw)) assignText(config.trw.password, "   ");
  return config;
}

class RequestFixture {
 public:
  explicit RequestFixture(int bureaus, bool fieldEndBeep = false, bool postScript = false) {
    ConfigRecord config = configWith(bureaus);
    config.fieldEndBeep = fileFlag(fieldEndBeep);
    config.postScriptPrinter = fileFlag(postScript);
    t.dir.write(configFileName, std::string(reinterpret_cast<const char*>(&config), sizeof config));
    t.app.calls.equifax = double_("EQUIFAX", [](const ConfigView& c) { return c.equifax.password; });
    t.app.calls.transUnion =
        double_("TRANS UNION", [](const ConfigView& c) { return c.transUnion.password; });
    t.app.calls.trw = double_("TRW", [](const ConfigView& c) { return c.trw.password; });
  }

  template <typename Password>
  BureauCall double_(const std::string& name, Password password) {
    return [this, name, password](CallContext& call, const ConfigView& config, const CustomerRecord& record,
                                  ReportType type) {
      calls.push_back({name, type, password(config), record.ssn, call.options.captureToFile});
    };
  }

  void rewriteConfig(int bureaus, bool postScript) {
    ConfigRecord config = configWith(bureaus);
    config.postScriptPrinter = fileFlag(postScript);
    t.dir.write(configFileName, std::string(reinterpret_cast<const char*>(&config), sizeof config));
  }

  // Runs one whole request. Keys left over mean that it ended earlier than the script expected,
  // which the other checks might not notice.
  void run() {
    requestReport(t.app, customer);
    EXPECT_TRUE(t.keys.empty()) << t.keys.remaining() << " keys left\n" << t.dump();
  }

  std::vector<std::string> bureausCalled() const {
    std::vector<std::string> names;
    for (const CallRecord& c : calls) names.push_back(c.bureau);
    return names;
  }

  // Declared before t, which is given its address: it is constructed first and destroyed last.
  CountingSerial serial;
  TestPlatform t{&serial};
  CustomerRecord customer{};
  std::vector<CallRecord> calls;
};

TEST(ReportRequest, EscAtInitialsEndsAtOnceAndClosesThePort) {
  RequestFixture f(equifax | trw);
  assignText(f.customer.initials, "AB");
  // The typed letters are not confirmed with Enter, so ESC has to drop them and leave the stored
  // AB alone.
  f.t.keys.type("zz").escape();
  f.run();
  EXPECT_TRUE(f.calls.empty());
  EXPECT_EQ(f.serial.closes, 1);
  EXPECT_FALSE(f.t.shows("Personal Information")) << "no form after ESC";
  EXPECT_FALSE(f.t.shows("User Aborted"));
  EXPECT_TRUE(f.t.shows("Your Initials?"));
  EXPECT_EQ(storedText(f.customer.initials), "AB    ") << "ESC keeps the initials";
}

// Notes what the driver had done by the time it tested the printer.
class WitnessPrinter : public CapturingPrinter {
 public:
  // Holds a reference to the caller's pointer because the printer must exist before the App that
  // is built on it. The pointer is filled in afterwards, and check() follows it.
  explicit WitnessPrinter(const App*& app) : app_(app) {}
  int check() override {
    ++checks;
    beepAtCheck = app_->vars.beepAtFieldEnd;
    captureAtCheck = app_->vars.captureToFile;
    initialsShown = false;
    // Screen rows count from 1, so the loop includes Screen::rows itself.
    for (int r = 1; r <= Screen::rows; ++r) {
      if (app_->io.screen.rowText(r).find("Your Initials?") != std::string::npos) initialsShown = true;
    }
    return 0;
  }
  int beepAtCheck = 0;
  int captureAtCheck = 0;
  // Starts as true, so the test's EXPECT_FALSE cannot pass unless check() has run and searched the
  // screen.
  bool initialsShown = true;

 private:
  const App*& app_;
};

TEST(ReportRequest, PrinterIsTestedAfterTheSwitchesAndBeforeTheInitials) {
  TestPlatform t;
  ConfigRecord config = configWith(equifax);
  config.fieldEndBeep = fileFlag(true);
  config.postScriptPrinter = fileFlag(true);
  t.dir.write(configFileName, std::string(reinterpret_cast<const char*>(&config), sizeof config));
  const App* appSeen = nullptr;
  WitnessPrinter printer(appSeen);
  CountingSerial serial;
  struct Rig {
    Platform platform;
    ScriptedKeyboard keys;
    App app;
    Rig(TestPlatform& t, SerialDriver& serial, Printer& printer)
        : platform{Screen{}, t.terminal, keys, t.clock, t.idle, serial, printer, t.dir.path()},
          keys(platform.screen, t.clock),
          app(platform) {}
  } rig(t, serial, printer);
  appSeen = &rig.app;
  CustomerRecord customer{};
  rig.keys.whenScreenShows("Your Initials?").escape();
  requestReport(rig.app, customer);
  EXPECT_TRUE(rig.keys.empty());
  EXPECT_EQ(printer.checks, 1);
  EXPECT_TRUE(printer.beepAtCheck) << "the configuration is loaded first";
  EXPECT_EQ(printer.captureAtCheck, 1);
  EXPECT_FALSE(printer.initialsShown);
  EXPECT_EQ(serial.closes, 1);
}

TEST(ReportRequest, F5ClearsTheWholeRecordInitialsToo) {
  RequestFixture f(equifax);
  assignText(f.customer.lastName, "SAMPLE");
  f.customer.ssn = 123456789;
  f.customer.birthDate = 12345;
  f.t.keys.type("jd").enter();
  // The stored number 12345 is the date 01/23/45, its leading zero not being kept. Waiting for
  // that text makes sure the form is up before the name is typed and F5 pressed.
  f.t.keys.whenScreenShows("01/23/45").type("ann").fn(5);
  // The form comes back with the date cleared; ESC waits for it.
  f.t.keys.whenScreenShows("00/00/00").escape();
  f.run();
  CustomerRecord empty{};
  // Compares every byte with a zeroed record, so a field that F5 forgot would show even if no
  // screen displays it.
  EXPECT_EQ(std::memcmp(&f.customer, &empty, sizeof empty), 0);
  EXPECT_TRUE(f.calls.empty());
  EXPECT_TRUE(f.t.shows("User Aborted!!!!!!!"));
  EXPECT_EQ(f.serial.closes, 1);
}

TEST(ReportRequest, InitialsAreStoredOnEnter) {
  RequestFixture f(equifax);
  f.t.keys.type("j.d").tab().type("k").enter();  // Tab edits again from the stored initials
  f.t.keys.escape();
  f.run();
  // The k of the second edit takes the place of j.d, and is stored in upper case and padded with
  // blanks to six characters.
  EXPECT_EQ(storedText(f.customer.initials), "K     ");
}

// F10 leaves the form for the type box, and a single ESC there ends the whole request. At the
// bureau box ESC only goes back to the form, so scripts that use it need a second ESC.
TEST(ReportRequest, EscapeOnTheFormOrTheTypeBoxIsUserAborted) {
  struct Case {
    const char* what;
    std::vector<Key> afterInitials;
  };
  const Case cases[] = {
      {"ESC on the form", {Key{keycode::escape, 0}}},
      {"ESC at the type box", {Key{0, scancode::f10}, Key{keycode::escape, 0}}},
  };
  for (const Case& c : cases) {
    RequestFixture f(equifax | transUnion | trw);
    f.t.keys.enter();
    for (const Key& key : c.afterInitials) f.t.keys.press(key);
    f.run();
    EXPECT_TRUE(f.calls.empty()) << c.what;
    EXPECT_TRUE(f.t.shows("User Aborted!!!!!!!")) << c.what << "\n" << f.t.dump();
    EXPECT_EQ(f.serial.closes, 1) << c.what;
  }
}

TEST(ReportRequest, F10CallsEveryBureauInOrderAndAgainForTheSameApplicant) {
  RequestFixture f(equifax | trw, true, true);
  f.t.keys.enter();
  f.t.keys.tab().tab().tab().tab().type("123456789").fn(10).fn(2).fn(10);  // extended, all listed
  f.t.keys.whenScreenShows("Personal Information").fn(10).fn(4).fn(10);  // search, again
  f.t.keys.escape();
  f.run();
  const std::vector<std::string> order = {"EQUIFAX", "TRANS UNION", "TRW",
                                          "EQUIFAX", "TRANS UNION", "TRW"};
  ASSERT_EQ(f.bureausCalled(), order);
  const ReportType types[] = {ReportType::extended, ReportType::extended, ReportType::extended,
                              ReportType::ssnSearch, ReportType::ssnSearch, ReportType::ssnSearch};
  for (std::size_t i = 0; i < f.calls.size(); ++i) {
    EXPECT_EQ(f.calls[i].reportType, types[i]) << i;
    EXPECT_EQ(f.calls[i].ssn, 123456789) << i;
  }
  // Each call gets the configuration as loaded from the file.
  EXPECT_EQ(f.calls[0].password, "EQPASS");
  EXPECT_EQ(f.calls[1].password, "");
  EXPECT_EQ(f.calls[2].password, "TRWPASS");
  EXPECT_TRUE(f.t.app.vars.beepAtFieldEnd);
  EXPECT_EQ(f.t.app.vars.captureToFile, 1);
  EXPECT_EQ(f.serial.closes, 1);
}

// The capture switch follows "/FILE" and each request's printer setting: a
// printer changed from PostScript to a direct one in the same run prints
// again, while "/FILE" keeps every request captured.
TEST(ReportRequest, CaptureSwitchFollowsTheFileWordAndEachRequestsPrinter) {
  struct Case {
    bool fileWord;
    bool firstPostScript, secondPostScript;
    bool firstCapture, secondCapture;  // as the bureau calls find the switch
  };
  const Case cases[] = {
      {false, true, false, true, false}, {false, false, true, false, true}, {false, false, false, false, false},
      {true, true, false, true, true},   {true, false, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("/FILE " + std::to_string(c.fileWord) + ", PostScript " +
                 std::to_string(c.firstPostScript) + " then " + std::to_string(c.secondPostScript));
    RequestFixture f(equifax, false, c.firstPostScript);
    f.t.app.vars.captureByFileWord = c.fileWord;
    f.t.app.vars.captureToFile = c.fileWord;
    for (int round = 0; round < 2; ++round) {
      f.t.keys.enter().fn(10).fn(1);
      f.t.keys.whenScreenShows("Personal Information").escape();
      f.run();
      f.rewriteConfig(equifax, c.secondPostScript);
    }
    ASSERT_EQ(f.calls.size(), 2u);
    EXPECT_EQ(f.calls[0].captureToFile, c.firstCapture);
    EXPECT_EQ(f.calls[1].captureToFile, c.secondCapture);
  }
}

TEST(ReportRequest, OneConfiguredBureauIsCalledWithoutAKey) {
  struct Case {
    int bureau;
    std::string called;
  };
  const Case cases[] = {{equifax, "EQUIFAX"}, {transUnion, "TRANS UNION"}, {trw, "TRW"}};
  for (const Case& c : cases) {
    RequestFixture f(c.bureau);
    f.t.keys.enter().fn(10).fn(1);
    f.t.keys.whenScreenShows("Personal Information").escape();
    f.run();
    ASSERT_EQ(f.bureausCalled(), std::vector<std::string>{c.called});
    EXPECT_EQ(f.calls[0].reportType, ReportType::standard);
    EXPECT_FALSE(f.t.app.vars.beepAtFieldEnd);
    EXPECT_EQ(f.t.app.vars.captureToFile, 0);
  }
}

// With no bureau listed the box still waits for a key, as it chooses by itself only when exactly
// one is listed. F10 therefore gives all three calls even here.
TEST(ReportRequest, BureauKeysCallTheirBureau) {
  struct Case {
    int scan;
    std::vector<std::string> called;
  };
  const Case cases[] = {
      {scancode::f1, {"EQUIFAX"}},
      {scancode::f2, {"TRANS UNION"}},
      {scancode::f3, {"TRW"}},
      {scancode::f10, {"EQUIFAX", "TRANS UNION", "TRW"}},
  };
  for (const Case& c : cases) {
    RequestFixture f(0);  // none listed: every key is still taken
    f.t.keys.enter().fn(10).fn(3).scan(c.scan);
    f.t.keys.whenScreenShows("Personal Information").escape();
    f.run();
    EXPECT_EQ(f.bureausCalled(), c.called) << c.scan;
    for (const CallRecord& call : f.calls) EXPECT_EQ(call.reportType, ReportType::employment);
  }
}

// A search without a whole number would send an empty inquiry and wait out
// the call's limit: no bureau is called, a white-on-red box says why and
// waits for a key, and the form comes back.
TEST(ReportRequest, SsnSearchWithoutANineDigitNumberCallsNobody) {
  struct Case {
    std::int32_t ssn;
    bool called;
  };
  // 12345678 is 012-34-5678: the leading zero is not stored.
  const Case cases[] = {{0, false}, {1, false}, {1234567890, false}, {123456789, true}, {12345678, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ssn);
    RequestFixture f(equifax | trw);
    // Set directly in the record, because a value such as the ten-digit 1234567890 is to reach the
    // check whatever the form would let a user type.
    f.customer.ssn = c.ssn;
    std::vector<std::string> notice;  // rows 10, 11 and 13 while the box waits
    int title[2] = {-1, -1};
    // Reads the box on an idle tick while it waits for its key, as it is gone from the screen once
    // the request is over. A filled notice stops later ticks from adding rows.
    f.t.idle.onTick.push_back([&](double) {
      if (!notice.empty() || !f.t.shows("NO SOCIAL SECURITY NUMBER")) return;
      for (int row : {10, 11, 13}) notice.push_back(f.t.text(row, 18, 45));
      title[0] = f.t.foreground(10, 28);
      title[1] = f.t.background(10, 28);
    });
    f.t.keys.enter().fn(10).fn(4);
    // Two bureaus are listed, so an accepted number leads to the bureau box and needs F3. A
    // refused one leads to the notice, which takes any key.
    if (c.called) {
      f.t.keys.fn(3);
    } else {
      f.t.keys.whenScreenShows("NO SOCIAL SECURITY NUMBER").type("x");
    }
    f.t.keys.whenScreenShows("Personal Information").escape();
    f.run();
    if (c.called) {
      EXPECT_EQ(f.bureausCalled(), std::vector<std::string>{"TRW"});
      EXPECT_TRUE(notice.empty());
      continue;
    }
    EXPECT_TRUE(f.calls.empty());
    ASSERT_EQ(notice.size(), 3u);
    EXPECT_EQ(notice[0], "          NO SOCIAL SECURITY NUMBER          ");
    EXPECT_EQ(notice[1], "A Social Security # Search Needs All 9 Digits");
    EXPECT_EQ(notice[2], "          Press Any Key To Continue          ");
    EXPECT_EQ(title[0], 14);
    EXPECT_EQ(title[1], 4) << "a box of its own colours";
    EXPECT_FALSE(f.t.shows("BUREAU")) << "no bureau box for a search that cannot go";
    EXPECT_TRUE(f.t.shows("User Aborted")) << "ESC on the form that came back";
  }
}

TEST(ReportRequest, TypeBoxKeys) {
  struct Case {
    std::vector<Key> keys;
    std::optional<ReportType> type;
    int beeps;
  };
  // In the fourth row x and F5 are wrong keys that beep once each, and F4 then ends the wait: two
  // beeps and a search.
  const Case cases[] = {
      {{Key{0, scancode::f1}}, ReportType::standard, 0},
      {{Key{0, scancode::f2}}, ReportType::extended, 0},
      {{Key{0, scancode::f3}}, ReportType::employment, 0},
      {{Key{'x', 0}, Key{0, scancode::f5}, Key{0, scancode::f4}}, ReportType::ssnSearch, 2},
      {{Key{keycode::escape, 0}}, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    TestPlatform t;
    for (const Key& key : c.keys) t.keys.press(key);
    EXPECT_EQ(chooseReportType(t.app), c.type);
    EXPECT_EQ(t.terminal.beeps, c.beeps);
    // Read after the function has returned, so these checks also show that the box is left on the
    // screen.
    const std::pair<int, std::string> lines[] = {
        {10, "TYPE OF REPORT"},
        {12, "F1  = STANDARD CREDIT REPORT   (ALL)    "},
        {13, "F2  = EXTENDED CREDIT REPORT   (TRW,EQF)"},
        {14, "F3  = EMPLOYMENT CREDIT REPORT (TRW,EQF)"},
        {15, "F4  = SOCIAL SECURITY # SEARCH (ALL)    "},
        {16, "ESC = EXIT"},
    };
    for (const auto& [row, text] : lines) {
      int column = row == 10 ? 45 : 32;
      EXPECT_EQ(t.text(row, column, static_cast<int>(text.size())), text) << row;
    }
    EXPECT_EQ(t.foreground(10, 45), 4);
    EXPECT_EQ(t.foreground(16, 32), 15);
    // Row 11 divides the title from the choices and row 17 closes the box; both run from column 30
    // to column 73.
    EXPECT_EQ(t.text(11, 30, 3), "\xC3\xC4\xC4");
    EXPECT_EQ(t.text(11, 72, 2), "\xC4\xB4");
    EXPECT_EQ(t.text(17, 30, 1), "\xC0");
    EXPECT_EQ(t.text(17, 73, 1), "\xD9");
  }
}

// A plain key whose code is a function key's scan code (';' is 59 like F1,
// 'D' is 68 like F10) is a wrong key in both boxes: it beeps and chooses
// nothing, so one letter cannot start paid calls.
TEST(ReportRequest, PlainKeysSharingAFunctionKeysCodeOnlyBeep) {
  const std::string lookAlikes = ";<=>D";
  {
    TestPlatform t;
    t.keys.type(lookAlikes).fn(2);
    EXPECT_EQ(chooseReportType(t.app), ReportType::extended);
    EXPECT_EQ(t.terminal.beeps, static_cast<int>(lookAlikes.size()));
  }
  {
    TestPlatform t;
    t.keys.type(lookAlikes).escape();
    EXPECT_EQ(chooseBureau(t.app, viewOf(configWith(equifax | transUnion | trw))), std::nullopt);
    EXPECT_EQ(t.terminal.beeps, static_cast<int>(lookAlikes.size()));
  }
  // Through the driver: 'D' at the bureau box calls nobody.
  RequestFixture f(equifax | trw);
  f.t.keys.enter().fn(10).fn(1).type("D").escape();
  f.t.keys.whenScreenShows("Personal Information").escape();
  f.run();
  EXPECT_TRUE(f.calls.empty());
  EXPECT_EQ(f.t.terminal.beeps, 1);
}

TEST(ReportRequest, BureauBoxListsTheConfiguredBureaus) {
  struct Case {
    int bureaus;
    std::vector<std::string> lines;  // from row 13
    BureauChoice result;             // after F10, or the one bureau without a key
  };
  const Case cases[] = {
      {0, {}, BureauChoice::allListed},
      {trw, {"F3  = TRW"}, BureauChoice::trw},
      {transUnion, {"F2  = TRANS UNION"}, BureauChoice::transUnion},
      {equifax | trw, {"F1  = EQUIFAX", "F3  = TRW"}, BureauChoice::allListed},
      {equifax | transUnion | trw, {"F1  = EQUIFAX", "F2  = TRANS UNION", "F3  = TRW"}, BureauChoice::allListed},
  };
  for (const Case& c : cases) {
    TestPlatform t;
    ConfigRecord config = configWith(c.bureaus);
    int n = static_cast<int>(c.lines.size());
    if (n != 1) t.keys.type("a").fn(10);
    EXPECT_EQ(chooseBureau(t.app, viewOf(config)), c.result) << c.bureaus;
    EXPECT_TRUE(t.keys.empty()) << "one bureau is chosen without a key";
    EXPECT_EQ(t.terminal.beeps, n == 1 ? 0 : 1);
    EXPECT_EQ(t.text(11, 39, 6), "BUREAU");
    EXPECT_EQ(t.foreground(11, 39), 4);
    EXPECT_EQ(t.text(12, 32, 2), "\xC3\xC4");
    EXPECT_EQ(t.text(12, 50, 2), "\xC4\xB4");
    for (int i = 0; i < n; ++i) {
      const std::string& line = c.lines[static_cast<std::size_t>(i)];
      EXPECT_EQ(t.text(13 + i, 34, static_cast<int>(line.size())), line) << c.bureaus;
      EXPECT_EQ(t.foreground(13 + i, 34), 0);
    }
    EXPECT_EQ(t.text(n + 13, 34, 16), "F10 = ALL LISTED") << c.bureaus << "\n" << t.dump();
    EXPECT_EQ(t.foreground(n + 13, 34), 4);
    EXPECT_EQ(t.text(n + 14, 34, 10), "ESC = EXIT");
    EXPECT_EQ(t.foreground(n + 14, 34), 15);
    EXPECT_EQ(t.text(n + 15, 32, 2), "\xC0\xC4") << "box bottom row";
    EXPECT_EQ(t.text(n + 15, 51, 1), "\xD9");
    EXPECT_EQ(t.text(n + 14, 32, 1), "\xB3");
  }
}

TEST(ReportRequest, BureauBoxEscapeChoosesNone) {
  TestPlatform t;
  t.keys.escape();
  EXPECT_EQ(chooseBureau(t.app, viewOf(configWith(equifax | transUnion))), std::nullopt);
}

}  // namespace


namespace {

// The data folder refuses new files for as long as it lives: immutable for
// root (whom modes do not stop), without write permission for anyone else.
// False where neither can be had.
class RefusingFolder {
 public:
  explicit RefusingFolder(const std::string& path) : path_(path) {
    if (geteuid() != 0) {
      set_ = ::chmod(path.c_str(), 0555) == 0;
      return;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      set_ = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0) ::close(fd);
  }
  ~RefusingFolder() {
    if (!set_) return;
    if (geteuid() != 0) {
      ::chmod(path_.c_str(), 0700);
      return;
    }
    int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    if (fd >= 0) ::close(fd);
  }
  RefusingFolder(const RefusingFolder&) = delete;
  RefusingFolder& operator=(const RefusingFolder&) = delete;
  bool set() const { return set_; }

 private:
  std::string path_;
  bool set_ = false;
};

}  // namespace

// Only a call that keeps its report in a file needs the folder; one that
// prints straight to the printer goes on as it always did.
TEST(ReportRequest, AFolderThatCannotKeepTheReportStopsOnlyTheCallsThatWouldKeepIt) {
  struct Case {
    const char* name;
    bool fileWord;
    bool postScript;
    bool debugMode;
    bool refuses;
    bool called;
  } cases[] = {
      {"direct printing", false, false, false, true, true},
      {"/FILE", true, false, false, true, false},
      {"a PostScript printer", false, true, false, true, false},
      {"debug mode with direct printing", false, false, true, true, false},
      {"/FILE in a folder that takes it", true, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RequestFixture f(equifax, false, c.postScript);
    f.t.app.vars.captureByFileWord = c.fileWord;
    f.t.app.vars.debugMode = c.debugMode;
    std::optional<RefusingFolder> refusing;
    if (c.refuses) refusing.emplace(f.t.dir.path());
    if (refusing && !refusing->set()) GTEST_SKIP() << "no way to make a folder refuse files here";
    std::string box;  // the screen while the box waits
    f.t.idle.onTick.push_back([&](double) {
      if (box.empty() && f.t.shows("CANNOT KEEP A REPORT IN THE DATA FOLDER")) box = f.t.dump();
    });
    f.t.keys.enter().fn(10).fn(1);
    if (!c.called) f.t.keys.whenScreenShows("CANNOT KEEP A REPORT IN THE DATA FOLDER").type("x");
    f.t.keys.whenScreenShows("Personal Information").escape();
    f.run();
    EXPECT_EQ(f.bureausCalled().size(), c.called ? 1u : 0u) << f.t.dump();
    if (c.called) {
      EXPECT_EQ(box, "");
      continue;
    }
    EXPECT_NE(box.find("No Bureau Was Called"), std::string::npos) << box;
    EXPECT_NE(box.find("You Have No Permission To Write In It"), std::string::npos) << box;
    EXPECT_NE(box.find(f.t.dir.path()), std::string::npos) << "the box names the folder\n" << box;
  }
}

}  // namespace burolink
