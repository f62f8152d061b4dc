/*
 * Runs the customer form against a scripted keyboard and an in-memory screen, and checks the
 * record it fills, the key it ended on and the cells it drew. Each test queues its whole script,
 * ending with a finishing key, before runForm starts the form, which then takes the keys in order.
 * Text slots store capitals filled up with blanks, while the two social security numbers and the
 * birth date are stored as integers and shown through a mask. Slots are reached by counting moves
 * from the first name, so the order of the slots matters throughout.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "customer/CustomerForm.h"
#include "inquiry/Inquiry.h"
#include "terminal/KeyDecoder.h"
#include "support/TestPlatform.h"
#include "text/TextField.h"

namespace burolink {

namespace {

// The text must not be longer than the width: the subtraction is unsigned, so it would wrap to a
// huge count and the string constructor would throw.
std::string padded(const std::string& text, std::size_t width) {
  return text + std::string(width - text.size(), ' ');
}

// Runs the form on the keys scripted so far and checks it used them all.
struct FormRun {
  // True for ESC alone among the finishing keys tested here; F5 and F10 both count as a normal
  // end.
  bool aborted = false;
  // The scan code for a function key (68 for F10, 63 for F5) and the character code 27 for ESC.
  int exitKey = 0;
};

// Keys left in the script mean the form ended too early, so that is reported with the screen. It
// has to be EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
// function that returns one.
FormRun runForm(TestPlatform& t, CustomerRecord& record) {
  FormRun run;
  run.aborted = runCustomerForm(t.app, record, run.exitKey) == FormEnd::aborted;
  EXPECT_TRUE(t.keys.empty()) << t.keys.remaining() << " keys left\n" << t.dump();
  return run;
}

// The form starts on the first name, so the count is the slot's distance from there: 2 is the last
// name, 4 the social security number.
void tabTimes(TestPlatform& t, int count) {
  for (int i = 0; i < count; ++i) t.keys.tab();
}

TEST(CustomerForm, LayoutAndFreshValues) {
  TestPlatform t;
  CustomerRecord empty{};
  t.screen().setColour(7, 1);
  // Every cell of the 25 by 80 screen gets a known letter and colour first, so that anything drawn
  // outside the form shows up, as does a cell inside it that was left undrawn.
  for (int r = 1; r <= 25; ++r) t.screen().moveCursor(r, 1), t.screen().write(std::string(80, 'x'));
  // Labels go first and values second. The label "Street Or Box #" fills columns 4 to 18 and its
  // colon falls on 19, the first cell of the street number, so the other order would put the colon
  // over the first digit.
  drawCustomerForm(t.app);
  showCustomerValues(t.app, empty);

  struct Place {
    // Both count from 1, so the screen runs from 1,1 to 25,80.
    int row, column;
    std::string text;
    int foreground, background;
  };
  // The frame spans rows 3 to 23 and columns 3 to 77, and is checked at its corners and joints;
  // the "xxx" at column 78 is the strip just right of it. In a zeroed record the numbers show as
  // masked zeros, but text slots show their zero bytes as they are. Those need the counted string
  // constructor, since a literal would end at the first zero.
  const Place places[] = {
      {2, 20, "Press F10 To Pull Report Or F5 to Clear Data", 15, 1},
      {3, 3, "\xDA\xC4", 1, 7},
      {3, 76, "\xC4\xBF", 1, 7},
      {23, 3, "\xC0\xC4", 1, 7},
      {23, 77, "\xD9", 1, 7},
      {4, 31, "Personal Information", 4, 7},
      {5, 3, "\xC3\xC4", 1, 7},
      {5, 76, "\xC4\xB4", 1, 7},
      {6, 4, "First Name:", 0, 7},
      {6, 32, "MI:", 0, 7},
      {6, 38, "Last Name:", 0, 7},
      {6, 66, "Suffix:", 0, 7},
      {8, 4, "SS#:", 0, 7},
      {8, 23, "DOB:", 0, 7},
      {8, 39, "SEX:", 0, 7},
      {10, 4, "Spouse Name:", 0, 7},
      {10, 35, "Spouse MI:", 0, 7},
      {10, 49, "Spouse SS#:", 0, 7},
      {11, 3, "\xC3\xC4", 1, 7},
      {12, 36, "Address", 4, 7},
      {13, 77, "\xB4", 1, 7},
      {14, 4, "Street Or Box #", 0, 7},
      {14, 27, "Street Name:", 0, 7},
      {14, 56, "Type:", 0, 7},
      {14, 66, "APT #:", 0, 7},
      {16, 4, "City:", 0, 7},
      {16, 46, "State:", 0, 7},
      {16, 57, "Zip:", 0, 7},
      {17, 3, "\xC3\xC4", 1, 7},
      {18, 32, "Previous Address", 4, 7},
      {19, 77, "\xB4", 1, 7},
      {20, 4, "Street Or Box #", 0, 7},
      {20, 27, "Street Name:", 0, 7},
      {22, 46, "State:", 0, 7},
      // The values: bright on black bars.
      {8, 8, "000-00-0000", 15, 0},
      {8, 27, "00/00/00", 15, 0},
      {10, 60, "000-00-0000", 15, 0},
      {14, 19, std::string(6, '\0'), 15, 0},
      {16, 9, std::string(35, '\0'), 15, 0},
      {22, 61, std::string(5, '\0'), 15, 0},
      // Outside the form nothing changed.
      {1, 1, std::string(80, 'x'), 7, 1},
      {2, 1, std::string(19, 'x'), 7, 1},
      {12, 78, "xxx", 7, 1},
      {24, 1, std::string(80, 'x'), 7, 1},
  };
  for (const Place& p : places) {
    EXPECT_EQ(t.text(p.row, p.column, static_cast<int>(p.text.size())), p.text)
        << "at " << p.row << "," << p.column << "\n" << t.dump();
    // Colours are checked cell by cell, so a bar that is one cell short fails even when its text
    // is right.
    for (int i = 0; i < static_cast<int>(p.text.size()); ++i) {
      EXPECT_EQ(t.foreground(p.row, p.column + i), p.foreground) << p.row << "," << p.column + i;
      EXPECT_EQ(t.background(p.row, p.column + i), p.background) << p.row << "," << p.column + i;
    }
  }
  // The street number's slot begins on its label's colon.
  CustomerRecord record{};
  // The three digits are filled up with blanks to the slot's six cells, which is why three blanks
  // follow them on the screen.
  assignText(record.streetNumber, "123");
  showCustomerValues(t.app, record);
  EXPECT_EQ(t.text(14, 4, 21), "Street Or Box #123   ");
}

struct SlotEntry {
  // The first cell of the slot, where its value begins, not its label.
  int row, column;
  std::string typed;
  std::string shown;  // what the slot shows afterwards
};

TEST(CustomerForm, EverySlotTypedIsStoredAndShown) {
  TestPlatform t;
  CustomerRecord record{};
  // The form has no slot for the initials, so they are set beforehand to prove that a full pass
  // through it does not touch them.
  assignText(record.initials, "XY");
  // The rows must stay in the order in which the form visits its slots, because the script is
  // typed straight through the table. A full slot does not move on by itself, so even a one-letter
  // slot needs its key.
  const SlotEntry slots[] = {
      {6, 15, "john", "JOHN           "},
      {6, 35, "q", "Q"},
      {6, 48, "O'NEIL", "ONEIL          "},
      {6, 73, "jr", "JR"},
      {8, 8, "123456789", "123-45-6789"},
      {8, 27, "012345", "01/23/45"},
      {8, 43, "m", "M"},
      {10, 16, "mary ann", "MARY ANN       "},
      {10, 45, "k", "K"},
      {10, 60, "987654321", "987-65-4321"},
      {14, 19, "123456", "123456"},
      {14, 39, "old mill", "OLD MILL       "},
      {14, 61, "st", "ST "},
      {14, 72, "4b", "4B   "},
      {16, 9, "anytown", padded("ANYTOWN", 35)},
      {16, 52, "ca", "CA"},
      {16, 61, "99999", "99999"},
      {20, 19, "55", "55   "},
      {20, 39, "oak", "OAK            "},
      {20, 61, "ave", "AVE"},
      {20, 72, "1", "1    "},
      {22, 9, "oldtown", padded("OLDTOWN", 35)},
      {22, 52, "nv", "NV"},
      {22, 61, "89501", "89501"},
  };
  // Each of the keys that move on is used in turn; the Tab after the last
  // slot wraps to the first name, where F10 finishes.
  const Key moveOn[] = {Key{keycode::tab, 0}, Key{keycode::enter, 0}, Key{0, scancode::down},
                        Key{0, scancode::pageDown}};
  int i = 0;
  // With 24 slots and four keys, each key is used six times. The last slot has index 23, and 23 %
  // 4 is 3, so PgDn is the key that wraps round to the first name.
  for (const SlotEntry& s : slots) t.keys.type(s.typed).press(moveOn[i++ % 4]);
  t.keys.fn(10);
  FormRun run = runForm(t, record);
  EXPECT_FALSE(run.aborted);
  EXPECT_EQ(run.exitKey, 68);

  // The screen is read after the form has ended, so each slot must still show its value once the
  // cursor has moved on.
  for (const SlotEntry& s : slots) {
    EXPECT_EQ(t.text(s.row, s.column, static_cast<int>(s.shown.size())), s.shown)
        << "slot at " << s.row << "," << s.column << "\n" << t.dump();
  }
  EXPECT_EQ(storedText(record.firstName), "JOHN           ");
  EXPECT_EQ(storedText(record.middleInitial), "Q");
  EXPECT_EQ(storedText(record.lastName), "ONEIL          ");
  EXPECT_EQ(storedText(record.suffix), "JR");
  EXPECT_EQ(record.ssn, 123456789);
  // Stored as an integer, the date 012345 loses its leading zero; the mask puts it back on the
  // screen as 01/23/45.
  EXPECT_EQ(record.birthDate, 12345);
  EXPECT_EQ(storedText(record.sex), "M");
  EXPECT_EQ(storedText(record.spouseName), "MARY ANN       ");
  EXPECT_EQ(storedText(record.spouseMiddleInitial), "K");
  EXPECT_EQ(record.spouseSsn, 987654321);
  EXPECT_EQ(storedText(record.streetNumber), "123456");
  EXPECT_EQ(storedText(record.streetName), "OLD MILL       ");
  EXPECT_EQ(storedText(record.streetType), "ST ");
  EXPECT_EQ(storedText(record.apartment), "4B   ");
  EXPECT_EQ(storedText(record.city), padded("ANYTOWN", 35));
  EXPECT_EQ(storedText(record.state), "CA");
  EXPECT_EQ(storedText(record.zipCode), "99999");
  EXPECT_EQ(storedText(record.previousStreetNumber), "55   ");
  EXPECT_EQ(storedText(record.previousStreetName), "OAK            ");
  EXPECT_EQ(storedText(record.previousStreetType), "AVE");
  EXPECT_EQ(storedText(record.previousApartment), "1    ");
  EXPECT_EQ(storedText(record.previousCity), padded("OLDTOWN", 35));
  EXPECT_EQ(storedText(record.previousState), "NV");
  EXPECT_EQ(storedText(record.previousZipCode), "89501");
  EXPECT_EQ(storedText(record.initials), std::string("XY    ")) << "the form leaves the initials";
}

// A name as a UTF-8 terminal sends it, through the real key decoder and the
// form, to the record and the inquiry lines: letters with a diacritic as their
// base letters, every other character above 127 as nothing.
TEST(CustomerForm, NamesTypedWithDiacriticsReachTheInquiryAsTheirLetters) {
  // The stored text can be longer than the typed one: the sharp s becomes two letters, so six
  // typed characters give the seven of STRASSE. Signs and letters without a base letter vanish and
  // leave no gap, as in KO.
  struct Case {
    const char* typed;  // UTF-8
    std::string stored;
  } cases[] = {
      {"M\u00dcLLER", "MULLER"},
      {"PE\u00d1A", "PENA"},
      {"jos\u00e9", "JOSE"},
      {"\u00c7EL\u0130K", "CELIK"},
      {"\u00d8STERG\u00c5RD", "OSTERGARD"},
      {"Stra\u00dfe", "STRASSE"},
      {"\u00c6BEL\u00d8", "AEBELO"},
      {"\u0152UVRE", "OEUVRE"},
      {"\u0141UKASZ", "LUKASZ"},
      {"\u00deORSD\u00d3TTIR", "THORSDOTTIR"},
      {"\u00d0\u00d3R", "DOR"},
      {"dvo\u0159\u00e1k", "DVORAK"},
      {"y\u0131lmaz", "YILMAZ"},
      {"\u00ff\u017e", "YZ"},
      // Signs, other scripts and letters beyond Latin Extended-A do nothing.
      {"\u00d7K\u00f7\u20ac\u00b5\u65e5\u0259\u00a0O", "KO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    TestPlatform t;
    CustomerRecord record{};
    KeyDecoder decoder;
    decoder.feed(c.typed, 0);
    decoder.advance(1000);
    // The Tabs are queued before the decoded keys, or the name would be typed into the first name.
    tabTimes(t, 2);  // to the last name
    // The decoder is emptied into the script before the form runs, so the form sees plain key
    // presses and no UTF-8.
    for (Key key; decoder.take(key);) t.keys.press(key);
    t.keys.fn(10);
    FormRun run = runForm(t, record);
    EXPECT_EQ(run.exitKey, 68);
    EXPECT_EQ(storedText(record.lastName), padded(c.stored, 15));
    EXPECT_EQ(t.text(6, 48, 15), padded(c.stored, 15));
    // The same record goes to all three inquiry builders; each line must hold the name and nothing
    // but ASCII.
    for (const std::string& inquiry :
         {buildEquifaxInquiry(record), buildTransUnionInquiry(record), buildTrwInquiry(record)}) {
      EXPECT_NE(inquiry.find(c.stored), std::string::npos) << inquiry;
      // The cast matters where char is signed: a byte such as 0xDC would be negative there and
      // pass as less than 128.
      for (char byte : inquiry) EXPECT_LT(static_cast<unsigned char>(byte), 128) << inquiry;
    }
  }
}

// A stored number is offered to the editor with its leading zeros, or as
// zeros when it is too short; a digit typed over the first position shows
// what was offered.
TEST(CustomerForm, NumberSlotsOfferTheirTexts) {
  // The values are passed to tabTimes as they are, so a slot added or moved ahead of one of these
  // changes its number.
  enum Slot { ssnSlot = 4, birthDateSlot = 5, spouseSsnSlot = 9 };  // Tabs from the first name
  // Moves the cursor without changing a digit; two of them put it on the third digit.
  const Key right{0, scancode::right};
  struct Case {
    const char* what;
    Slot slot;
    std::int32_t stored;
    std::vector<Key> keys;
    std::int32_t expected;
  };
  // Numbers are offered at nine digits and dates at six. 1234567 becomes 001234567, and a 5 over
  // the first digit gives 501234567. Below 7 digits, or below 10000 for a date, zeros are offered
  // instead, so merely finishing in the slot turns 123456 into 0. A blank is left out when the
  // digits are read back: 123456789 with its third digit blanked becomes 12456789.
  const Case cases[] = {
      {"ssn below 7 digits left unchanged", ssnSlot, 123456, {}, 0},
      {"ssn below 7 digits is 000-00-0000", ssnSlot, 123456, {Key{'9', 0}}, 900000000},
      {"ssn of 8 digits left unchanged", ssnSlot, 12345678, {}, 12345678},
      {"ssn of 8 digits is 012-34-5678", ssnSlot, 12345678, {Key{'9', 0}}, 912345678},
      {"ssn of 7 digits gets two zeros", ssnSlot, 1234567, {Key{'5', 0}}, 501234567},
      {"spouse ssn of 8 digits", spouseSsnSlot, 12345678, {Key{'9', 0}}, 912345678},
      {"spouse ssn below 7 digits left unchanged", spouseSsnSlot, 99, {}, 0},
      {"date below 10000 left unchanged", birthDateSlot, 9999, {}, 0},
      {"date below 10000 is 00/00/00", birthDateSlot, 9999, {Key{'1', 0}}, 100000},
      {"date of 5 digits left unchanged", birthDateSlot, 12345, {}, 12345},
      {"date of 5 digits is 01/23/45", birthDateSlot, 12345, {Key{'1', 0}}, 112345},
      {"a blank typed in a date is dropped", birthDateSlot, 123199, {Key{' ', 0}}, 23199},
      {"a blank typed inside an ssn is dropped", ssnSlot, 123456789,
       {right, right, Key{' ', 0}}, 12456789},
  };
  for (const Case& c : cases) {
    TestPlatform t;
    CustomerRecord record{};
    // A reference into the record, so the same name sets the starting value before the run and
    // reads the result after it.
    std::int32_t& field = c.slot == ssnSlot         ? record.ssn
                          : c.slot == birthDateSlot ? record.birthDate
                                                    : record.spouseSsn;
    field = c.stored;
    tabTimes(t, c.slot);
    for (const Key& key : c.keys) t.keys.press(key);
    t.keys.fn(10);
    FormRun run = runForm(t, record);
    EXPECT_EQ(field, c.expected) << c.what;
    EXPECT_EQ(run.exitKey, 68) << c.what;
  }
}

TEST(CustomerForm, WrapsAroundBothWays) {
  struct Case {
    const char* what;
    // Has to lead straight to the previous ZIP code, the last slot, because the first name has
    // nothing before it.
    Key back;     // from the first name
    Key forward;  // from the previous ZIP code
  };
  const Case cases[] = {
      {"Up then Tab", Key{0, scancode::up}, Key{keycode::tab, 0}},
      {"PgUp then Enter", Key{0, scancode::pageUp}, Key{keycode::enter, 0}},
      {"Shift+Tab then Down", Key{0, scancode::shiftTab}, Key{0, scancode::down}},
      {"Up then PgDn", Key{0, scancode::up}, Key{0, scancode::pageDown}},
  };
  for (const Case& c : cases) {
    TestPlatform t;
    CustomerRecord record{};
    // The ZIP code is typed where the backward key lands and the name where the forward key lands,
    // so a wrap to a wrong slot puts the text in the wrong field.
    t.keys.press(c.back).type("89501").press(c.forward).type("ann").fn(10);
    FormRun run = runForm(t, record);
    EXPECT_EQ(storedText(record.previousZipCode), "89501") << c.what;
    EXPECT_EQ(storedText(record.firstName), padded("ANN", 15)) << c.what;
    EXPECT_EQ(record.previousZipCode[0], '8') << c.what;
    EXPECT_EQ(run.exitKey, 68) << c.what;
    // Nothing in between was visited.
    EXPECT_EQ(record.previousState[0], '\0') << c.what;
    // The record starts zeroed, so a zero first byte shows that nothing was stored there. The two
    // fields checked are the neighbours of the two ends, which a step in the wrong direction would
    // reach first.
    EXPECT_EQ(record.middleInitial[0], '\0') << c.what;
  }
}

TEST(CustomerForm, FinishingKeysAndWhatTheyStore) {
  struct Case {
    const char* what;
    Key finish;
    bool aborted;
    int exitKey;
    std::string lastName;  // the field being edited when the form finished
  };
  // F5 ends the form with the data still in the record, including the field being edited. The form
  // itself clears nothing, so a caller has to act on key 63.
  const Case cases[] = {
      {"F10 stores the field being edited", Key{0, scancode::f10}, false, 68, padded("SMITH", 15)},
      {"F5 stores the field being edited", Key{0, scancode::f5}, false, 63, padded("SMITH", 15)},
      {"ESC keeps the field as it was", Key{keycode::escape, 0}, true, 27, padded("OLD", 15)},
  };
  for (const Case& c : cases) {
    TestPlatform t;
    CustomerRecord record{};
    assignText(record.lastName, "OLD");
    assignText(record.middleInitial, "Z");
    // Two slots are left by Tab and the last name is still being edited when the finishing key
    // comes, which separates what leaving a slot stores from what finishing stores.
    t.keys.type("new").tab().type("q").tab().code(5).type("smith").press(c.finish);
    FormRun run = runForm(t, record);
    EXPECT_EQ(run.aborted, c.aborted) << c.what;
    EXPECT_EQ(run.exitKey, c.exitKey) << c.what;
    EXPECT_EQ(storedText(record.lastName), c.lastName) << c.what;
    // After ESC the slot has to show OLD again although "smith" was typed over it, so the screen
    // and the record agree.
    EXPECT_EQ(t.text(6, 48, 15), c.lastName) << c.what;
    // Fields left earlier keep what was stored when they were left.
    EXPECT_EQ(storedText(record.firstName), padded("NEW", 15)) << c.what;
    EXPECT_EQ(storedText(record.middleInitial), "Q") << c.what;
  }
}

// The record carries the applicant from one call to the next, while the cursor goes back to the
// start. Typing replaces letters in place, so "jo" over ANN leaves the last N and gives JON.
TEST(CustomerForm, SecondCallStartsOnTheFirstNameWithTheSameApplicant) {
  TestPlatform t;
  CustomerRecord record{};
  t.keys.type("ann").tab().type("b").fn(10);
  runForm(t, record);
  t.keys.type("jo").fn(10);
  runForm(t, record);
  EXPECT_EQ(storedText(record.firstName), padded("JON", 15));
  EXPECT_EQ(storedText(record.middleInitial), "B");
  EXPECT_EQ(t.text(6, 35, 1), "B");
}

}  // namespace

}  // namespace burolink
