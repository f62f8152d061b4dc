/*
 * Drives the two configuration screens and the menu with scripted keys, then checks the screen
 * cells and the record or file they leave behind. Scripts are queued first and the editor is
 * called afterwards; it takes the keys as it runs and returns on ESC, so the script has to end in
 * one. Expected records are built apart from the editors, by changing single fields in a
 * ConfigBytes image, and the whole record is compared, which also catches a change to a
 * neighbouring field. The last tests carry the edited record on through the save dialog and the
 * menu to the file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "config/ConfigBytes.h"
#include "config/ConfigFile.h"
#include "config/ConfigScreens.h"
#include "support/TestPlatform.h"

namespace burolink {

namespace {

// The control code of Ctrl+E, the fifth letter. The editors clear the current field on it, so text
// typed next replaces the stored value instead of mixing with it.
constexpr int ctrlE = 5;

ConfigRecord defaults() {
  ConfigRecord record{};
  setDefaultConfig(record);
  return record;
}

using Script = std::function<void(ScriptedKeyboard&)>;

// Moves from field 1 to the given field with Tab, clears it and types.
Script typeInto(int field, const std::string& text) {
  // Fields count from 1, so field 3 takes two Tabs. Enter stores the text and moves on, and ESC
  // then leaves from the next field, where there is nothing to discard. The captures are copies
  // because the script runs after typeInto has returned.
  return [field, text](ScriptedKeyboard& k) {
    for (int i = 1; i < field; ++i) k.tab();
    k.code(ctrlE).type(text).enter().escape();
  };
}

// Works on a copy of the record and returns it edited, so the caller's defaults stay usable. Keys
// left over mean that the editor returned before the script was through, which would make the
// record misleading.
ConfigRecord runHardware(TestPlatform& t, ConfigRecord record, const Script& script) {
  script(t.keys);
  editHardware(t.app, record);
  EXPECT_TRUE(t.keys.empty()) << "keys left over";
  return record;
}

ConfigRecord runBureau(TestPlatform& t, ConfigRecord record, const Script& script) {
  script(t.keys);
  editBureauData(t.app, record);
  EXPECT_TRUE(t.keys.empty()) << "keys left over";
  return record;
}

struct Shown {
  int row, column;
  std::string text;
  int foreground, background;
};

// Compares as many cells as the expected text has characters, so padding written into it checks
// the width of a field. Colours are compared for non-blank characters only; a test that cares
// about the colour of a blank cell has to ask for it separately.
void expectShown(TestPlatform& t, const Shown& s, const std::string& context) {
  EXPECT_EQ(t.text(s.row, s.column, static_cast<int>(s.text.size())), s.text)
      << context << " at " << s.row << "," << s.column << "\n"
      << t.dump();
  for (int i = 0; i < static_cast<int>(s.text.size()); ++i) {
    if (s.text[static_cast<std::size_t>(i)] == ' ') continue;
    EXPECT_EQ(t.foreground(s.row, s.column + i), s.foreground) << context << " " << s.text;
    EXPECT_EQ(t.background(s.row, s.column + i), s.background) << context << " " << s.text;
  }
}

// --- hardware screen

TEST(HardwareScreen, LabelsAndValuesStandInTheirPlaces) {
  TestPlatform t;
  drawHardwareScreen(t.app);
  showHardwareValues(t.app, defaults());
  // One tee, 73 lines and one tee in the PC character set make 75 cells, which from column 3 reach
  // column 77, the column of the frame's lower right corner.
  const std::string separator = "\xC3" + std::string(73, '\xC4') + "\xB4";
  const Shown shown[] = {
      {2, 35, "ESC To EXIT", 15, 1},
      {3, 3, "\xDA\xC4", 1, 7},
      {17, 77, "\xD9", 1, 7},
      {4, 34, "HARDWARE", 4, 7},
      {5, 3, separator, 1, 7},
      {6, 4, "Com Port (1-4):", 0, 7},
      {8, 4, "Dial String (ATDT for Tone or ATDP for Pulse):", 0, 7},
      {10, 4, "IRQ (Do not change this unless you know exactly what you are doing)", 0, 7},
      {12, 4, "Do you use a Postscript Printer?", 0, 7},
      {14, 4, "Do you want a BEEP at the end of Data Fields?", 0, 7},
      {16, 4, "Modem Reset String ", 0, 7},
      {6, 19, "2", 15, 0},
      {8, 50, "ATDT" + std::string(21, ' '), 15, 0},
      {10, 72, "0 ", 15, 0},
      {12, 37, "N", 15, 0},
      {14, 50, "Y", 15, 0},
      {16, 24, "ATZ" + std::string(17, ' '), 15, 0},
  };
  for (const Shown& s : shown) expectShown(t, s, "hardware");
  // The 25 cells of the dial string start at column 50, so column 74 is its last. It is blank, and
  // expectShown does not check the colour of blanks.
  EXPECT_EQ(t.background(8, 74), 0) << "the dial string is shown at its full width";
}

TEST(HardwareScreen, EveryFieldTakesWhatItsMaskAllows) {
  struct Case {
    int field;
    std::string typed;
    std::function<void(ConfigBytes&)> expected;
  };
  using namespace offsets;
  // The typed text goes through the field's mask key by key. In "93" the 9 is refused and the 3
  // stored; in "1x5" the x drops out and 15 remains; in "xy" only the y counts and gives 1. A no
  // is stored as -2, not 0. The reset string loses its "&", while the dial string keeps it.
  const Case cases[] = {
      {1, "93", [](ConfigBytes& b) { b.int16(comPort, 3); }},  // at most 4
      {1, "5", [](ConfigBytes& b) { b.int16(comPort, 0); }},   // refused: the cleared field reads 0
      {2, "atdp&9,w*70123456789%\\!-", [](ConfigBytes& b) {
         b.text(dialString, 25, "ATDP&9,W*70123456789%\\!-");  // the plain editor keeps "&"
       }},
      {3, "1x5", [](ConfigBytes& b) { b.int16(irq, 15); }},
      {3, "99", [](ConfigBytes& b) { b.int16(irq, 99); }},
      {4, "xy", [](ConfigBytes& b) { b.int16(postScriptPrinter, 1); }},
      {5, "n", [](ConfigBytes& b) { b.int16(fieldEndBeep, -2); }},
      {6, "AT&F", [](ConfigBytes& b) { b.text(modemResetString, 20, "ATF"); }},
      {6, "at&f1 e0", [](ConfigBytes& b) { b.text(modemResetString, 20, "ATF1 E0"); }},
  };
  for (const Case& c : cases) {
    TestPlatform t;
    ConfigRecord record = runHardware(t, defaults(), typeInto(c.field, c.typed));
    // Starts from the full default image and changes one field, so a side effect on another field
    // fails the comparison as well.
    ConfigBytes expected = defaultBytes();
    c.expected(expected);
    EXPECT_EQ(recordBytes(record), expected.bytes) << "field " << c.field << " typed " << c.typed;
  }
}

TEST(HardwareScreen, StoredValuesAreShownInTheirNormalForm) {
  TestPlatform t;
  // Clear the port, pass the dial string and IRQ, "y" for PostScript, clear the beep.
  ConfigRecord record = runHardware(t, defaults(), [](ScriptedKeyboard& k) {
    k.code(ctrlE).tab().tab().tab().type("y").tab().code(ctrlE).tab().escape();
  });
  // Clearing stores a value, not a blank: a cleared number becomes 0 and a cleared flag becomes
  // no, which is -2. The screen checks below make sure that the fields are redrawn from these
  // stored values.
  EXPECT_EQ(record.comPort, 0);
  EXPECT_EQ(record.postScriptPrinter, 1);
  EXPECT_EQ(record.fieldEndBeep, -2);
  expectShown(t, {6, 19, "0", 15, 0}, "cleared port");
  expectShown(t, {12, 37, "Y", 15, 0}, "PostScript");
  expectShown(t, {14, 50, "N", 15, 0}, "cleared beep");
}

TEST(ConfigScreens, MovingKeysStoreAndWrapAround) {
  struct Case {
    const char* name;
    Key key;
    // Moving back from field 1 wraps to the last field, 6 on the hardware screen and 15 on the
    // bureau screen; moving forward leads to field 2 on both.
    int hardwareField;  // where the key leads from field 1
    int bureauField;
  };
  const Case cases[] = {
      {"Up", Key{0, 72}, 6, 15},       {"PgUp", Key{0, 73}, 6, 15},    {"Shift+Tab", Key{0, 15}, 6, 15},
      {"Down", Key{0, 80}, 2, 2},      {"PgDn", Key{0, 81}, 2, 2},     {"Enter", Key{13, 0}, 2, 2},
      {"Tab", Key{9, 0}, 2, 2},
  };
  for (const Case& c : cases) {
    for (bool bureau : {false, true}) {
      TestPlatform t;
      // Field 1 gets "1" and the key; the field it leads to gets "Q" and Tab,
      // which from the last field wraps back to field 1, where ESC leaves.
      t.keys.code(ctrlE).type("1").press(c.key).code(ctrlE).type("Q").tab();
      int reached = bureau ? c.bureauField : c.hardwareField;
      int count = bureau ? 15 : 6;
      // The Tab after "Q" has already moved one field on, so the loop counts from there. From
      // hardware field 2 it starts at 3 and sends four Tabs, for fields 3 to 6. From the last
      // field it starts at 1 and sends none.
      for (int f = reached == count ? 1 : reached + 1; f != 1; f = f == count ? 1 : f + 1) t.keys.tab();
      t.keys.code(ctrlE).type("3").escape();  // back on field 1: discarded
      ConfigRecord record = defaults();
      if (bureau) {
        editBureauData(t.app, record);
        EXPECT_EQ(std::string(record.equifax.phoneNumber, 1), "1") << c.name;
        // Picks the field the key should have led to. The blank after the Q shows that the old
        // text was cleared and the field padded again.
        std::string q = reached == 15 ? std::string(record.trw.modemInitString, 2)
                                      : std::string(record.equifax.password, 2);
        EXPECT_EQ(q, "Q ") << c.name << " bureau";
      } else {
        editHardware(t.app, record);
        EXPECT_EQ(record.comPort, 1) << c.name;
        std::string q = reached == 6 ? std::string(record.modemResetString, 2)
                                     : std::string(record.dialString, 2);
        EXPECT_EQ(q, "Q ") << c.name << " hardware";
      }
      EXPECT_TRUE(t.keys.empty()) << c.name << (bureau ? " bureau" : " hardware");
    }
  }
}

TEST(ConfigScreens, EscapeDiscardsTheFieldBeingEditedOnly) {
  for (bool bureau : {false, true}) {
    TestPlatform t;
    // Field 1 is changed and stored, field 2 is changed and left with ESC.
    t.keys.code(ctrlE).type("4").tab().code(ctrlE).type("XYZ").escape();
    ConfigRecord record = defaults();
    ConfigBytes expected = defaultBytes();
    if (bureau) {
      editBureauData(t.app, record);
      expected.phone(offsets::equifax, "4");
    } else {
      editHardware(t.app, record);
      expected.int16(offsets::comPort, 4);
    }
    EXPECT_EQ(recordBytes(record), expected.bytes) << (bureau ? "bureau" : "hardware");
  }
}

TEST(ConfigScreens, EscapeOnEntryLeavesTheRecordAsItWas) {
  for (bool bureau : {false, true}) {
    TestPlatform t;
    ConfigBytes start;
    // Pattern bytes instead of defaults, so that an editor which tidied values merely by opening
    // the screen would change the record and be noticed.
    start.bytes = patternBytes();
    ConfigRecord record = start.record();
    t.keys.escape();
    if (bureau) editBureauData(t.app, record); else editHardware(t.app, record);
    EXPECT_EQ(recordBytes(record), start.bytes);
  }
}

TEST(ConfigScreens, OtherKeysEditTheSameFieldAgainFromItsStoredValue) {
  for (int other : {63, 68}) {  // F5, F10
    TestPlatform t;
    // F5/F10 drop the "3"; Enter stores the old port and moves on to the dial string.
    ConfigRecord record = runHardware(t, defaults(), [other](ScriptedKeyboard& k) {
      k.code(ctrlE).type("3").scan(other).enter().code(ctrlE).type("Q").enter().escape();
    });
    // Port 2 is the default. Had the function key stored the field, it would be 3; had it moved
    // on, the Q would not be in the dial string.
    EXPECT_EQ(record.comPort, 2) << other;
    EXPECT_EQ(std::string(record.dialString, 2), "Q ") << other;
  }
}

TEST(ConfigScreens, PassingOverFieldsChangesNoByte) {
  // Zero bytes in never-assigned fields, a speed wider than its mask and a
  // flag that is neither yes nor no all survive a walk through every field.
  for (bool bureau : {false, true}) {
    TestPlatform t;
    ConfigBytes start;
    // 115200 has six digits and the speed field shows five, so storing back what is on the screen
    // would lose one. The flag 0 is neither yes (1) nor no (-2), so rewriting it in either form
    // would show too.
    start.int32(offsets::trw + offsets::modemSpeed, 115200).int16(offsets::postScriptPrinter, 0);
    // A reset string from elsewhere that the filtering editor could not have typed.
    start.text(offsets::modemResetString, 20, "AT&F");
    ConfigRecord record = start.record();
    // One Tab for each field goes once round the screen and back to field 1, so the last field is
    // passed over as well before ESC.
    for (int i = 0; i < (bureau ? 15 : 6); ++i) t.keys.tab();
    t.keys.escape();
    if (bureau) editBureauData(t.app, record); else editHardware(t.app, record);
    EXPECT_EQ(recordBytes(record), start.bytes) << (bureau ? "bureau" : "hardware");
  }
}

// --- credit bureau data screen

TEST(BureauScreen, LabelsAndANewConfigurationStandInTheirPlaces) {
  TestPlatform t;
  drawBureauScreen(t.app);
  const std::string separator = "\xC3" + std::string(73, '\xC4') + "\xB4";
  const std::string blank24(24, ' ');
  std::vector<Shown> labels = {
      {2, 35, "ESC To EXIT", 15, 1},
      {3, 3, "\xDA\xC4", 1, 7},
      {23, 77, "\xD9", 1, 7},
      {4, 15, "                     EQUIFAX ", 4, 7},
      {10, 15, "                   TRANS UNION", 4, 7},
      {16, 15, "                       TRW", 4, 7},
      {7, 5, "Password = Member Number-Security Code. Example:482KM35-70", 0, 7},
      {13, 5, "Password = Subscriber Number,Password.  Example:Q8047,612", 0, 7},
      {19, 5, "Password = Subscriber NumberPassword.  Example:907318KQW", 0, 7},
      {20, 5, "Host Name:           UIC Code:             Preamble:", 0, 7},
      {21, 4, std::string(73, ' '), 0, 7},
  };
  for (int row : {5, 9, 11, 15, 17}) labels.push_back({row, 3, separator, 1, 7});
  for (int row : {6, 12, 18}) {
    labels.push_back({row, 5, "Phone Number:                          Password:", 0, 7});
  }
  // The modem row stands two rows below the phone row for the first two bureaus, but four below it
  // for TRW, whose block has the host name row and a blank row in between: 18 leads to 22.
  for (int row : {8, 14, 22}) labels.push_back({row, 5, "Modem Speed:       Modem Init String:", 0, 7});
  // The labels are checked before the values are drawn, because their texts include the blanks
  // between two labels, and the values are written into those cells.
  for (const Shown& s : labels) expectShown(t, s, "bureau labels");

  showBureauValues(t.app, defaults());
  // The padding spells out the field widths: phone numbers 14 + 11 = 25 cells, init strings 16 +
  // 19 = 35, speeds 5.
  const Shown values[] = {
      // a new configuration: passwords, host name, UIC code and preamble blank
      {6, 18, "1-800-555-0101" + std::string(11, ' '), 15, 0},
      {12, 18, "1-800-555-0102" + std::string(11, ' '), 15, 0},
      {18, 18, "1-800-555-0103" + std::string(11, ' '), 15, 0},
      {6, 53, blank24, 15, 0},
      {12, 53, blank24, 15, 0},
      {18, 53, blank24, 15, 0},
      {20, 16, "      ", 15, 0},
      {20, 36, "         ", 15, 0},
      {20, 58, "     ", 15, 0},
      {8, 17, "2400 ", 15, 0},
      {14, 17, "2400 ", 15, 0},
      {22, 17, "1200 ", 15, 0},
      {8, 42, "ATV1X4M1F5%C0\\N0" + std::string(19, ' '), 15, 0},
      {14, 42, "ATV1X4M1F5%C0\\N0" + std::string(19, ' '), 15, 0},
      {22, 42, "ATV1X4M1F4%C0\\N0" + std::string(19, ' '), 15, 0},
  };
  for (const Shown& s : values) expectShown(t, s, "bureau values");
  // These cells are blank, so their colour has to be checked here. The 24 cells of the password
  // run from column 53 to column 76.
  for (int column : {53, 76}) EXPECT_EQ(t.background(6, column), 0) << "password field width";
  EXPECT_EQ(t.background(20, 21), 0);
  EXPECT_EQ(t.background(20, 22), 7) << "host name is 6 wide";
}

TEST(BureauScreen, EveryFieldTakesWhatItsMaskAllows) {
  using namespace offsets;
  // Cuts one probe text to the width of the field, so the field is filled to its last cell. The
  // punctuation comes first and so reaches even the narrowest field: width 5 gives "a%\&,".
  auto probe = [](int width) {
    return std::string("a%\\&,-.0123456789bcdefghijklmnopqrstuvwxyz").substr(0, static_cast<std::size_t>(width));
  };
  auto upper = [](std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  struct Case {
    int field;
    std::string typed;
    std::function<void(ConfigBytes&, const std::string&)> expected;
  };
  // Builds the expected edit for a text field: it gets the typed text in capitals, as these fields
  // store it. The speed variant below ignores that text and takes the resulting number instead.
  auto text = [](int offset, int width) {
    return [offset, width](ConfigBytes& b, const std::string& v) { b.text(offset, width, v); };
  };
  auto speed = [](int block, long value) {
    return [block, value](ConfigBytes& b, const std::string&) { b.speed(block, value); };
  };
  // Each bureau has phone, password, speed and init string in this order; TRW has host name, UIC
  // code and preamble between password and speed, which is why its speed is field 14 and not 11. A
  // letter inside a speed is refused, so "12a45" gives 1245, but a blank or a point ends the
  // number, so "2.4" gives 2.
  const Case cases[] = {
      {1, probe(25), text(equifax + phoneNumber, 25)},
      {2, probe(24), text(equifax + password, 24)},
      {3, "12a45", speed(equifax, 1245)},
      {4, probe(35), text(equifax + modemInitString, 35)},
      {5, probe(25), text(transUnion + phoneNumber, 25)},
      {6, probe(24), text(transUnion + password, 24)},
      {7, "96009", speed(transUnion, 96009)},
      {8, probe(35), text(transUnion + modemInitString, 35)},
      {9, probe(25), text(trw + phoneNumber, 25)},
      {10, probe(24), text(trw + password, 24)},
      {11, probe(6), text(hostName, 6)},
      {12, probe(9), text(uicCode, 9)},
      {13, probe(5), text(preamble, 5)},
      {14, "12 45", speed(trw, 12)},  // a blank ends the number
      {14, "2.4", speed(trw, 2)},
      {15, probe(35), text(trw + modemInitString, 35)},
  };
  for (const Case& c : cases) {
    TestPlatform t;
    ConfigRecord record = runBureau(t, defaults(), typeInto(c.field, c.typed));
    ConfigBytes expected = defaultBytes();
    c.expected(expected, upper(c.typed));
    EXPECT_EQ(recordBytes(record), expected.bytes) << "field " << c.field << " typed " << c.typed;
  }
}

TEST(BureauScreen, AClearedSpeedStoresZero) {
  TestPlatform t;
  ConfigRecord record = runBureau(t, defaults(), [](ScriptedKeyboard& k) {
    k.tab().tab().code(ctrlE).enter().escape();
  });
  // Read by value: the packed record's field is not aligned for a reference.
  EXPECT_EQ(std::int32_t{record.equifax.modemSpeed}, 0);
  expectShown(t, {8, 17, "0    ", 15, 0}, "cleared speed");
}

TEST(BureauScreen, PasswordsEchoAsAsterisksWhileEditedAndShown) {
  // Characters that stand nowhere else on the screen.
  const std::string secret = "{^}|{^}|";
  TestPlatform t;
  ConfigRecord record = defaults();
  // The four zero bytes must not count as password characters: the entry check below expects four
  // asterisks and blanks for the rest.
  std::memcpy(record.transUnion.password, "{|^}\0\0\0\0", 8);  // four characters, then zero bytes
  bool leaked = false;
  std::string whileEditing;
  std::string transUnionOnEntry;
  // Looks at the screen while the editor waits for input, since a password shown for a moment
  // would be gone again by the time the editor returns.
  t.idle.onTick.push_back([&](double) {
    for (int r = 1; r <= 25; ++r) {
      if (t.row(r).find_first_of("{^}|") != std::string::npos) leaked = true;
    }
    // The number of keys left tells the moment. Two left, Tab and ESC, means the secret has been
    // typed but not stored yet. Eleven left, Tab, the 8 characters, Tab and ESC, means that no key
    // has been taken and the screen is as it was on entry.
    if (t.keys.remaining() == 2) whileEditing = t.text(6, 53, 24);
    if (t.keys.remaining() == 3 + secret.size()) transUnionOnEntry = t.text(12, 53, 24);
  });
  // The pauses let the screen be looked at on entry and while the field is edited.
  t.keys.after(0.5).tab().type(secret).after(0.5).tab().escape();
  editBureauData(t.app, record);
  // Looks once more at what the editor left on the screen after its last key.
  for (int r = 1; r <= 25; ++r) {
    if (t.row(r).find_first_of("{^}|") != std::string::npos) leaked = true;
  }
  EXPECT_FALSE(leaked) << "a password character was visible";
  EXPECT_EQ(whileEditing, "********" + std::string(16, ' '));
  EXPECT_EQ(transUnionOnEntry, "****" + std::string(20, ' '));
  expectShown(t, {6, 53, "********" + std::string(16, ' '), 15, 0}, "stored password");
  // The asterisks are for display only; the record holds the typed characters, padded with blanks
  // to 24.
  EXPECT_EQ(std::string(record.equifax.password, 24), secret + std::string(16, ' '));
}

// --- first-run style: both screens, then the save dialog

TEST(ConfigScreens, TypedValuesAreSavedByteForByte) {
  TestPlatform t;
  ConfigRecord record = defaults();
  t.keys.code(ctrlE).type("1").tab()                // comPort
      .code(ctrlE).type("ATDP9,").tab()             // dialString
      .tab().tab()                                  // irq, PostScript
      .code(ctrlE).type("n").tab()                  // beep
      .code(ctrlE).type("AT&F1").tab()              // reset string, back to field 1
      .escape();
  editHardware(t.app, record);
  // In field numbers: the password is 2, four Tabs lead from 3 to the Trans Union speed, 7, two
  // more from 8 to the TRW password, 10, and the host name is 11. The last four Tabs go from 12
  // past 15 and wrap to field 1.
  t.keys.tab().type("482km35-70").tab()             // Equifax password
      .tab().tab().tab().tab()                      // to the Trans Union speed, over its password
      .code(ctrlE).type("9600").tab()
      .tab().tab().type("907318KQW").tab()          // TRW password
      .type("abc").tab()                            // host name
      .tab().tab().tab().tab()                      // over UIC code, preamble, speed, init
      .escape();
  editBureauData(t.app, record);
  t.keys.type("y").enter();
  ASSERT_EQ(saveConfigDialog(t.app, record), ConfigSave::saved);
  ASSERT_TRUE(t.keys.empty());

  using namespace offsets;
  // The image holds what the masks make of the typed text: letters in capitals, and "AT&F1"
  // without its "&".
  ConfigBytes expected = defaultBytes();
  expected.int16(comPort, 1).text(dialString, 25, "ATDP9,").int16(fieldEndBeep, -2);
  expected.text(modemResetString, 20, "ATF1");
  expected.password(equifax, "482KM35-70").speed(transUnion, 9600).password(trw, "907318KQW");
  expected.text(hostName, 6, "ABC");
  EXPECT_EQ(t.dir.read("BUROLINK.cfg"), expected.bytes);
}

// --- the configuration menu

TEST(ConfigMenu, AnsweringNKeepsTheFileUnchanged) {
  TestPlatform t;
  ConfigRecord start = defaults();
  t.dir.write("BUROLINK.cfg", recordBytes(start));
  // Each group of keys waits for the text of its own screen, so a key cannot be taken by the
  // screen before it. The x further down leaves the menu and leads to the save question.
  t.keys.whenScreenShows("Edit Configuration File Menu").type("a");
  t.keys.whenScreenShows("HARDWARE").code(ctrlE).type("3").enter().escape();
  t.keys.whenScreenShows("Edit Configuration File Menu").type("x");
  t.keys.whenScreenShows("Save CFG File?").enter();
  configMenu(t.app);
  EXPECT_TRUE(t.keys.empty());
  EXPECT_TRUE(t.shows(" Data is not saved ")) << t.dump();
  // Port 3 was stored in the record in memory, but Enter on the preset N must keep it out of the
  // file.
  EXPECT_EQ(t.dir.read("BUROLINK.cfg"), recordBytes(start));
}

TEST(ConfigMenu, EscapeInTheMenuAsksTheSaveQuestion) {
  TestPlatform t;
  ConfigBytes start;
  // The file starts with pattern bytes, so the check at the end also shows that the menu loaded
  // this file and wrote back unchanged whatever the edit did not touch.
  start.bytes = patternBytes();
  t.dir.write("BUROLINK.cfg", start.bytes);
  t.keys.whenScreenShows("Edit Configuration File Menu").type("b");
  t.keys.whenScreenShows("TRANS UNION").tab().code(ctrlE).type("q8047,612").enter().escape();
  t.keys.whenScreenShows("Edit Configuration File Menu").escape();
  t.keys.whenScreenShows("Save CFG File?").type("y").enter();
  configMenu(t.app);
  EXPECT_TRUE(t.keys.empty());
  EXPECT_TRUE(t.shows("    Data Saved!")) << t.dump();
  // Only the Equifax password differs from the starting image, in capitals. ESC in the menu
  // therefore leads to the save question with the edit still in the record, not to an exit that
  // drops it.
  EXPECT_EQ(t.dir.read("BUROLINK.cfg"), start.password(offsets::equifax, "Q8047,612").bytes);
}

}  // namespace

}  // namespace burolink
