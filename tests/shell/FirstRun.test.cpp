/*
 * Runs the first-time set-up from the notice to the save question against a simulated modem, with
 * the user's keys prepared beforehand. The helper struct queues the keys, runs the set-up in its
 * constructor and keeps the record, the result and a copy of the notice for the tests to examine.
 * The modem search fills in the port, both screens edit the same record, and the last answer
 * decides whether it is written and whether the program ends.
 */
#include "shell/FirstRun.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/ConfigFile.h"
#include "config/ConfigRecord.h"
#include "modem/ModemRig.h"
#include "ui/ProgramState.h"

namespace burolink {

namespace {

// A first run with the modem on COM3; the user presses a key at the notice,
// leaves both screens with ESC and answers the save question with `answer`.
struct FirstRun {
  ModemRig rig;
  ConfigRecord config{};
  Screen notice;  // the screen while the notice waited for its key
  ConfigSave result = ConfigSave::left;

  // An empty typing argument means that the screen is left with ESC and nothing entered. The whole
  // set-up has run by the time the constructor returns. The tick handler keeps a pointer to this
  // object, so it must not be copied or moved.
  explicit FirstRun(const std::string& answer, const std::string& hardwareTyping = "",
                    const std::string& bureauTyping = "") {
    rig.serial.expect("at\r\n").onPort(3).reply("at\r\r\nOK\r\n", 0.3);
    rig.t.idle.onTick.push_back([this](double time) {
      // The key that ends the notice comes at time 2, so a copy taken between 1 and 1.1 shows the
      // notice still waiting.
      if (time > 1 && time < 1.1) notice = rig.t.screen();
    });
    ScriptedKeyboard& keys = rig.t.keys;
    keys.atTime(2).type("x");
    // a condition holds for the next key pressed
    keys.whenScreenShows("Com Port (1-4):");
    if (!hardwareTyping.empty()) keys.type(hardwareTyping).enter();
    keys.escape();
    keys.whenScreenShows("TRANS UNION");
    if (!bureauTyping.empty()) keys.type(bureauTyping).enter();
    keys.escape();
    keys.whenScreenShows("Save CFG File?");
    // The word ESC stands for the key and is not typed. An empty answer types nothing, so Enter
    // accepts the preset.
    if (answer == "ESC") {
      keys.escape();
    } else {
      keys.type(answer).enter();
    }
    setDefaultConfig(config);
    result = runFirstTimeSetup(rig.app(), config);
  }
};

TEST(FirstRunSetup, NoticeOnTheDesktopThenTheSearchAfterAKey) {
  FirstRun run("Y");
  const Screen& s = run.notice;
  struct Line {
    int row, column;
    std::string text;
  };
  const Line lines[] = {
      {6, 18, " When running this program for the first time"},
      {7, 22, "You must create a configuration file."},
      {8, 9, "You will need your Credit Bureau's phone numbers and passwords."},
      {10, 26, "Press any key to continue"},
  };
  for (const Line& line : lines) {
    EXPECT_EQ(s.text(line.row, line.column, static_cast<int>(line.text.size())), line.text);
    // 4 + 7 * 16 is 116, which is red (4) on light grey (7). The second cell of the text is
    // examined because the first line begins with a blank.
    EXPECT_EQ(s.cell(line.row, line.column + 1).attr, 4 + 7 * 16) << line.text;
  }
  EXPECT_EQ(s.text(5, 5, 1), "\xDA");
  EXPECT_EQ(s.text(11, 75, 1), "\xD9");
  EXPECT_EQ(s.cell(5, 6).attr, 0 + 7 * 16);     // frame black on light grey
  EXPECT_EQ(s.cell(20, 40).attr >> 4, 1);        // the blue desktop around it
  EXPECT_EQ(s.cursorRow(), 11);                  // after the last line end
  ASSERT_FALSE(run.rig.serial.portsOpened().empty());
  // The key comes at time 2 and the first entry in the serial log may come no earlier than 3, so
  // no port was touched while the notice stood.
  EXPECT_GE(run.rig.serial.log.front().time, 2 + 1.0);  // the search began after the key
}

TEST(FirstRunSetup, TheSearchResultGoesIntoTheRecordThatBothScreensEdit) {
  {
    FirstRun run("ESC");
    // Nothing was typed in the port field, so the 3 can only have come from the search. In the
    // second block the typed 4 replaces it.
    EXPECT_EQ(run.config.comPort, 3);
    EXPECT_TRUE(run.rig.t.keys.empty()) << "both screens took their ESC";
  }
  {
    FirstRun run("ESC", "4", "5551234");
    EXPECT_EQ(run.config.comPort, 4);
    // The length is given because the string is then built from exactly seven characters and needs
    // no closing zero in the field.
    EXPECT_EQ(std::string(run.config.equifax.phoneNumber, 7), "5551234");
    EXPECT_TRUE(run.rig.t.keys.empty());
  }
}

TEST(FirstRunSetup, SaveAnswerDecidesWhetherTheFileIsWrittenOrTheProgramEnds) {
  // Only declined ends the program. ESC also leaves the file unwritten, but the program goes on
  // with the record in memory.
  struct Case {
    std::string answer;
    ConfigSave result;
    bool fileWritten;
    bool programEnded;
  };
  const Case cases[] = {
      {"Y", ConfigSave::saved, true, false},
      {"N", ConfigSave::declined, false, true},   // Enter on the preset answer
      {"", ConfigSave::declined, false, true},
      {"ESC", ConfigSave::left, false, false},
  };
  for (const Case& c : cases) {
    FirstRun run(c.answer);
    EXPECT_EQ(run.result, c.result) << c.answer;
    EXPECT_EQ(run.rig.t.dir.has(configFileName), c.fileWritten) << c.answer;
    EXPECT_EQ(run.rig.app().vars.programEnded, c.programEnded) << c.answer;
    EXPECT_FALSE(run.rig.serial.isOpen()) << c.answer;
    if (c.fileWritten) {
      std::string bytes = run.rig.t.dir.read(configFileName);
      ASSERT_EQ(bytes.size(), sizeof(ConfigRecord));
      // The file is a plain image of the record after both screens were left, padding included, so
      // the bytes can be compared directly.
      EXPECT_EQ(std::memcmp(bytes.data(), &run.config, sizeof(ConfigRecord)), 0);
    }
  }
}

TEST(FirstRunSetup, NoModemFoundIsStoredAsPortZero) {
  ModemRig rig;  // no modem answers on any port
  rig.t.keys.whenScreenShows("Press any key to continue").type("x");
  rig.t.keys.whenScreenShows("Com Port (1-4):").escape();
  rig.t.keys.whenScreenShows("TRANS UNION").escape();
  rig.t.keys.whenScreenShows("Save CFG File?").escape();
  ConfigRecord config{};
  setDefaultConfig(config);
  EXPECT_EQ(runFirstTimeSetup(rig.app(), config), ConfigSave::left);
  EXPECT_TRUE(rig.t.keys.empty());
  EXPECT_GE(rig.shownAt("NO MODEM FOUND (1-4)!"), 0);
  // Port 0 means that no modem was found. Both screens are still shown after a failed search, and
  // every port that was tried has to be closed again.
  EXPECT_EQ(config.comPort, 0);
  EXPECT_TRUE(rig.portClosedEverywhere());
}

}  // namespace

}  // namespace burolink
