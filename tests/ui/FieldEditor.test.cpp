/*
 * Feeds scripted keys to the masked field editor and checks what it leaves on the screen, in the
 * value and in the cursor variable. Small helpers build key lists, and edit queues them, places
 * the cursor, runs one editor variant and gathers the results for the table tests. In a mask,
 * characters such as 9, # and @ are positions to type in, while dashes, slashes and brackets are
 * literals that show on the screen but are left out of the returned value. Separate tests cover
 * beeps, colours, the block cursor, hidden input and the mask helpers.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "support/TestPlatform.h"
#include "ui/FieldEditor.h"
#include "ui/Primitives.h"

namespace burolink {

namespace {

using Keys = std::vector<Key>;

// The cast to unsigned char keeps a byte above 127 from turning into a negative key code.
Keys typed(const std::string& text) {
  Keys keys;
  for (char c : text) keys.push_back(Key{static_cast<unsigned char>(c), 0});
  return keys;
}
// A key carries either a character code or a scan code, with the other part zero. The editor
// returns its exit key as one plain number from either kind: 13 for enter, 63 for F5.
Keys code(int c) { return {Key{c, 0}}; }
Keys scan(int s) { return {Key{0, s}}; }
// Joins the lists in the order given. The named keys below are lists of one key, so they mix
// freely with typed text.
Keys seq(std::initializer_list<Keys> parts) {
  Keys all;
  for (const Keys& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Codes 8 and 127 are kept apart because the editor treats them differently: on a 9 position 8
// erases and 127 does nothing, while on # both erase.
const Keys enter = code(13), esc = code(27), tab = code(9), bs = code(8), bs127 = code(127),
           ctrlE = code(5);
// These are scan codes. Shift+tab goes in as 15 but is reported as 72, the code of the up key.
const Keys left = scan(75), right = scan(77), home = scan(71), end = scan(79), ins = scan(82),
           del = scan(83), up = scan(72), pgUp = scan(73), down = scan(80), pgDn = scan(81),
           shiftTab = scan(15), f5 = scan(63), f10 = scan(68);

// The editor draws from wherever the cursor stands, so mask position 1 is at this column and
// position n at column 9 + n.
constexpr int fieldRow = 5;
constexpr int fieldColumn = 10;

struct EditResult {
  int exitKey;
  std::string display;  // as the screen shows it
  // Position in the mask counted from 1, literals included. It stays on the last editable position
  // when the field is full, so a complete 999-99-9999 gives 11, not 12.
  int cursor;
  std::string value;
  int beeps;
};

enum class Editor { plain, filtered, upper, lower, asTyped, noneAllowed, secret };

// The keys are queued before the call because the editor keeps reading until an exit key ends it.
// The list must therefore end with a key that the chosen variant accepts as an exit.
EditResult edit(TestPlatform& t, const std::string& mask, const std::string& given,
                const Keys& keys, Editor editor = Editor::plain) {
  for (const Key& key : keys) t.keys.press(key);
  std::string value = given;
  moveCursor(t.app, fieldRow, fieldColumn);
  int exitKey = 0;
  switch (editor) {
    case Editor::plain: exitKey = editFieldPlain(t.app, value, mask); break;
    case Editor::filtered: exitKey = editFieldFiltered(t.app, value, mask); break;
    case Editor::upper: exitKey = editField(t.app, value, mask, EditOptions{LetterCase::upper}); break;
    case Editor::lower: exitKey = editField(t.app, value, mask, EditOptions{LetterCase::lower}); break;
    case Editor::asTyped: exitKey = editField(t.app, value, mask, EditOptions{LetterCase::asTyped}); break;
    case Editor::noneAllowed:
      // With the seven permissions off, enter, tab, esc and the up, down and page keys no longer
      // leave the field. F5 and F10 still do, so scripts for this variant must end with one of
      // them.
      exitKey = editField(t.app, value, mask,
                          EditOptions{LetterCase::upper, false, false, false, false, false, false, false});
      break;
    case Editor::secret: exitKey = editFieldSecret(t.app, value, mask); break;
  }
  // The display is read from the screen and the value from the caller's string, since the two
  // differ: the screen keeps literals and padding, the value does not.
  return EditResult{exitKey, t.text(fieldRow, fieldColumn, static_cast<int>(mask.size())),
                    t.app.vars.editCursor, value, t.terminal.beeps};
}

struct Case {
  const char* name;
  std::string mask;
  std::string given;
  Keys keys;
  std::string display;
  int cursor;
  std::string value;
  int exitKey;
  Editor editor = Editor::plain;
};

// For the date mask 19/39/99 and the keys 21243, the first 2 is refused because that position
// allows no more than 1. Then 1 and 2 are taken, the slash is jumped, 4 is refused where the limit
// is 3, and 3 is taken. The screen shows 12/3, the cursor is on position 5 and the value is 123.
TEST(FieldEditor, KeySequencesGiveDisplayCursorValueAndExitKey) {
  // Deleting and inserting move the data while literals stay put: 123-45-6789 without its 3
  // becomes 124-56-789. Whether a backspace works depends on the mask character under the cursor,
  // not on the one it would erase, so with #~ and the cursor on the ~ the letter before it stays.
  // An insert into an empty field slides the character to the left end, yet the cursor still moves
  // on from where it stood, from 3 to 4. A refused esc also puts the cursor back on position 1,
  // which is why the Z that follows one right lands on position 2.
  const std::vector<Case> cases = {
      {"ssn typed in full jumps the dashes", "999-99-9999", "", seq({typed("123456789"), enter}),
       "123-45-6789", 11, "123456789", 13},
      {"ssn of zeros", "999-99-9999", "000000000", enter, "000-00-0000", 1, "000000000", 13},
      {"short value pads the groups", "999-99-9999", "0", enter, "0  -  -    ", 1, "0", 13},
      {"date takes only what each digit allows", "19/39/99", "", seq({typed("21243"), enter}),
       "12/3 /  ", 5, "123", 13},
      {"date of zeros", "19/39/99", "000000", enter, "00/00/00", 1, "000000", 13},
      {"yes/no stores upper case", "*", "N", seq({typed("y"), enter}), "Y", 1, "Y", 13},
      {"yes/no ignores other letters", "*", "N", seq({typed("x"), enter}), "N", 1, "N", 13},
      {"yes/no takes a blank", "*", "N", seq({typed(" "), enter}), " ", 1, "", 13},
      {"sex takes m", "|", "", seq({typed("m"), enter}), "M", 1, "M", 13},
      {"sex takes f, not x", "|", "", seq({typed("xf"), enter}), "F", 1, "F", 13},
      {"letters only on @", "@@@", "", seq({typed("a1b"), enter}), "AB ", 3, "AB", 13},
      {"digit position takes hyphen and period", "9999", "", seq({typed("1-2."), enter}), "1-2.",
       4, "1-2.", 13},
      {"filtered drops hyphen and period", "9999", "", seq({typed("1-2."), enter}), "1-2.", 4,
       "12", 13, Editor::filtered},
      {"backspace after a dash blanks the digit before it", "999-99-9999", "123456789",
       seq({right, right, right, bs, enter}), "12 -45-6789", 3, "12 456789", 13},
      {"backspace on the first editable position does nothing", "(999)", "123",
       seq({bs, enter}), "(123)", 2, "123", 13},
      {"left skips literals", "999-99-9999", "123456789", seq({right, right, right, left, enter}),
       "123-45-6789", 3, "123456789", 13},
      {"left cannot leave the first editable position", "(999)", "123", seq({home, left, enter}),
       "(123)", 2, "123", 13},
      {"end stops on the last editable position", "99-", "12", seq({end, enter}), "12-", 2, "12",
       13},
      {"right cannot pass the end", "999", "", seq({right, right, right, right, right, enter}),
       "   ", 3, "", 13},
      {"del closes the gap", "#####", "ABCDE", seq({right, right, del, enter}), "ABDE ", 3,
       "ABDE", 13},
      {"del flows data over literals", "999-99-9999", "123456789", seq({right, right, del, enter}),
       "124-56-789 ", 3, "12456789", 13},
      {"insert in the middle", "#####", "ABCD", seq({right, right, ins, typed("X"), enter}),
       "ABXCD", 4, "ABXCD", 13},
      {"insert in an empty field drops blanks to the left", "#####", "",
       seq({right, right, ins, typed("Q"), enter}), "Q    ", 4, "Q", 13},
      {"insert keeps literals in place", "999-99-9999", "12345678",
       seq({ins, typed("0"), enter}), "012-34-5678", 2, "012345678", 13},
      {"ins twice is overwrite again", "#####", "ABCD", seq({right, ins, ins, typed("X"), enter}),
       "AXCD ", 3, "AXCD", 13},
      {"ctrl+e then esc restores the entry value", "#####", "ABC",
       seq({ctrlE, typed("Z"), esc}), "ABC  ", 1, "ABC", 27},
      {"ctrl+e then enter keeps the new value", "#####", "ABC", seq({ctrlE, typed("Z"), enter}),
       "Z    ", 2, "Z", 13},
      {"ctrl+e keeps the literals", "999-99-9999", "123456789", seq({ctrlE, enter}),
       "   -  -    ", 1, "", 13},
      {"codes above 126 are never stored", "#####", "",
       seq({code(128), code(200), code(255), typed("A"), code(254), enter}), "A    ", 2, "A", 13},
      {"codes above 126 on a letter field", "@@", "", seq({code(165), code(225), enter}), "  ", 1,
       "", 13},
      {"tilde position never changes", "#~#", "ABC", seq({right, typed("Z"), bs, enter}), "ABC",
       2, "ABC", 13},
      {"127 does nothing on a digit", "99", "12", seq({end, bs127, enter}), "12", 2, "12", 13},
      {"127 is backspace on #", "##", "12", seq({end, bs127, enter}), " 2", 1, "2", 13},
      {"127 does nothing on @", "@@", "AB", seq({end, bs127, enter}), "AB", 2, "AB", 13},
      {"127 does nothing on *", "**", "YN", seq({end, bs127, enter}), "YN", 2, "YN", 13},
      {"127 does nothing on |", "||", "MF", seq({end, bs127, enter}), "MF", 2, "MF", 13},
      {"127 does nothing on ~", "#~", "AB", seq({end, bs127, enter}), "AB", 2, "AB", 13},
      {"backspace does nothing on ~", "#~", "AB", seq({end, bs, enter}), "AB", 2, "AB", 13},
      {"backspace works on a 0 position", "00", "00", seq({end, bs, enter}), " 0", 1, "0", 13},
      {"backspace works on @", "@@", "AB", seq({end, bs, enter}), " B", 1, "B", 13},
      {"backspace does nothing on *", "**", "YN", seq({end, bs, enter}), "YN", 2, "YN", 13},
      {"backspace does nothing on |", "||", "MF", seq({end, bs, enter}), "MF", 2, "MF", 13},
      {"value longer than the field is cut", "#####", "ABCDEFG", enter, "ABCDE", 1, "ABCDE", 13},
      {"returned value is trimmed, inner blanks stay", "######", "  A B ", enter, "  A B ", 1,
       "A B", 13},
      {"case mode 1 upper-cases", "###", "", seq({typed("aB"), enter}), "AB ", 3, "AB", 13,
       Editor::upper},
      {"case mode 2 lower-cases", "###", "", seq({typed("aB"), enter}), "ab ", 3, "ab", 13,
       Editor::lower},
      {"other case modes keep what was typed", "###", "", seq({typed("aB"), enter}), "aB ", 3,
       "aB", 13, Editor::asTyped},
      {"tab exits", "##", "", tab, "  ", 1, "", 9},
      {"shift+tab exits as up", "##", "", shiftTab, "  ", 1, "", 72},
      {"up exits", "##", "", up, "  ", 1, "", 72},
      {"page up exits", "##", "", pgUp, "  ", 1, "", 73},
      {"down exits", "##", "", down, "  ", 1, "", 80},
      {"page down exits", "##", "", pgDn, "  ", 1, "", 81},
      {"f5 exits", "##", "", f5, "  ", 1, "", 63},
      {"esc exits", "##", "AB", esc, "AB", 1, "AB", 27},
      {"permissions off ignore every exit key but f5 and f10", "#####", "AB",
       seq({typed("X"), enter, tab, up, pgUp, down, pgDn, shiftTab, f10}), "XB   ", 2, "XB", 68,
       Editor::noneAllowed},
      {"esc not allowed still restores the entry value", "#####", "AB",
       seq({typed("XY"), esc, right, typed("Z"), f5}), "AZ   ", 3, "AZ", 63, Editor::noneAllowed},
      {"other scan codes are ignored", "##", "AB", seq({scan(59), scan(60), enter}), "AB", 1, "AB",
       13},
  };
  for (const Case& c : cases) {
    // A new platform per case keeps queued keys, beeps and the edit cursor of one case out of the
    // next.
    TestPlatform t;
    EditResult r = edit(t, c.mask, c.given, c.keys, c.editor);
    EXPECT_EQ(r.exitKey, c.exitKey) << c.name;
    EXPECT_EQ(r.display, c.display) << c.name;
    EXPECT_EQ(r.cursor, c.cursor) << c.name;
    EXPECT_EQ(r.value, c.value) << c.name;
    // An empty queue shows that the editor did not leave early. For the case with permissions off
    // it proves that the seven refused exit keys were read and passed over before F10.
    EXPECT_TRUE(t.keys.empty()) << c.name;
  }
}

TEST(FieldEditor, BeepsAtTheFieldEndAndOnARefusedInsert) {
  struct BeepCase {
    const char* name;
    std::string mask;
    std::string given;
    Keys keys;
    bool beepAtFieldEnd;
    int beeps;
  };
  // A beep marks a character stored on the last position, and typing on there beeps again: ABCDE
  // in three positions beeps for C, D and E. A field of one position, or a mask that ends with a
  // literal, stays silent. The beep for a refused insert does not depend on the switch.
  const std::vector<BeepCase> cases = {
      {"last of five positions", "#####", "", seq({typed("ABCDE"), enter}), true, 1},
      {"switch off", "#####", "", seq({typed("ABCDE"), enter}), false, 0},
      {"switch NO", "#####", "", seq({typed("ABCDE"), enter}), false, 0},
      {"one-position field", "#", "", seq({typed("A"), enter}), true, 0},
      {"mask ends with a literal", "##-", "", seq({typed("ABC"), enter}), true, 0},
      {"each key at the end beeps", "###", "", seq({typed("ABCDE"), enter}), true, 3},
      {"refused insert at the end", "#####", "ABCD", seq({end, ins, typed("X"), enter}), false, 1},
      {"taken insert does not beep", "#####", "ABCD", seq({ins, typed("X"), enter}), false, 0},
  };
  for (const BeepCase& c : cases) {
    TestPlatform t;
    t.app.vars.beepAtFieldEnd = c.beepAtFieldEnd;
    EditResult r = edit(t, c.mask, c.given, c.keys);
    EXPECT_EQ(r.beeps, c.beeps) << c.name;
  }
  TestPlatform t;
  // The cursor is on the empty fifth position when X is typed in insert mode, and the field must
  // come back unchanged.
  EditResult r = edit(t, "#####", "ABCD", seq({end, ins, typed("X"), enter}));
  EXPECT_EQ(r.display, "ABCD ");  // the refused character is not stored
}

TEST(FieldEditor, DrawsInBrightOnBlackAndRestoresTheColours) {
  for (int bright : {15, 7}) {
    TestPlatform t;
    t.app.vars.brightColour = bright;
    // Red on light grey differs from the field's own colours, so the checks at the end prove a
    // restore and not a coincidence.
    setColour(t.app, 4, 7);
    t.keys.type("B").enter();
    std::string value = "A";
    moveCursor(t.app, fieldRow, fieldColumn);
    EXPECT_EQ(editFieldPlain(t.app, value, "####"), 13);
    EXPECT_EQ(value, "B");
    // The four columns include the three that hold only blanks, since the field colour covers the
    // whole mask width.
    for (int column = fieldColumn; column < fieldColumn + 4; ++column) {
      EXPECT_EQ(t.foreground(fieldRow, column), bright);
      EXPECT_EQ(t.background(fieldRow, column), 0);
    }
    EXPECT_EQ(t.screen().cell(fieldRow, fieldColumn + 4).attr, 0);  // outside the field untouched
    EXPECT_EQ(t.screen().foreground(), 4);
    EXPECT_EQ(t.screen().background(), 7);
    EXPECT_FALSE(t.screen().cursorVisible());
  }
}

// A keyboard that records the cursor column each time the editor takes a key.
class CursorWatch : public Keyboard {
 public:
  explicit CursorWatch(Keys keys) : keys_(std::move(keys)) {}
  bool readKey(Key& key) override {
    // Running out of keys throws, so an editor that misses its exit key ends the test instead of
    // reading on for ever.
    if (next_ >= keys_.size()) throw VirtualTimeLimit();
    // The column is noted before the key is handed over, so an entry shows where the cursor stood
    // after the previous key. A hidden cursor is noted as -1.
    columns.push_back(screen->cursorVisible() ? screen->cursorColumn() : -1);
    key = keys_[next_++];
    return true;
  }
  bool keyWaiting() override { return next_ < keys_.size(); }
  // Must be set before the first key is read, because readKey uses it unchecked. It cannot come
  // through the constructor here, since the platform that holds the screen is itself built with
  // this keyboard.
  const Screen* screen = nullptr;
  std::vector<int> columns;

 private:
  Keys keys_;
  std::size_t next_ = 0;
};

TEST(FieldEditor, BlockCursorIsShownInsideTheField) {
  TestPlatform t;
  CursorWatch watch(seq({typed("123"), right, right, right, end, typed("9"), home, left, ins,
                         typed("4"), enter}));
  // A second platform is built only to swap in the watching keyboard; the terminal, clock and
  // other devices are borrowed from t, which must outlive it.
  Platform platform{Screen{}, t.terminal, watch, t.clock, t.idle, t.absentSerial, t.printer,
                    t.dir.path()};
  watch.screen = &platform.screen;
  App app(platform);
  std::string value;
  moveCursor(app, fieldRow, fieldColumn);
  // Typing 123 moves the cursor from 11 to 12, over the bracket and dash to 15, then to 16, where
  // the three rights, end and the 9 leave it. Home goes to 11, the first editable column, and left
  // stays there. Inserting the 4 moves it to 12, where enter is read.
  EXPECT_EQ(editFieldPlain(app, value, "(99)-99"), 13);
  // Field columns 10..16; the literals are at 10, 13 and 14.
  EXPECT_EQ(watch.columns,
            (std::vector<int>{11, 12, 15, 16, 16, 16, 16, 16, 16, 11, 11, 11, 12}));
  // Inserting into a full field pushes its last character out.
  EXPECT_EQ(platform.screen.text(fieldRow, fieldColumn, 7), "(41)-23");
  // The field held 1239 before the insert; the 4 pushes 123 one position on across the literals
  // and the 9 falls off.
  EXPECT_EQ(value, "4123");
}

TEST(FieldEditor, SecretFieldShowsAsterisksButKeepsTheCharacters) {
  TestPlatform t;
  // The second key waits until the first character shows as an asterisk.
  t.keys.type("x").whenScreenShows("*").type(" y").enter();
  std::string value;
  moveCursor(t.app, fieldRow, fieldColumn);
  EXPECT_EQ(editFieldSecret(t.app, value, "########"), 13);
  // Typed letters are stored in upper case and the blank between them is kept.
  EXPECT_EQ(value, "X Y");
  // The inner blank shows as an asterisk too, so the echo gives the length but not where a blank
  // stands.
  EXPECT_EQ(t.text(fieldRow, fieldColumn, 8), "***     ");
  EXPECT_FALSE(t.shows("X Y"));
}

TEST(FieldEditor, PasswordEcho) {
  struct EchoCase {
    std::string stored;
    int width;
    std::string echo;
  };
  // The echo stops at the first zero byte, ignores trailing blanks and is cut or padded to the
  // width. So AB with blanks and zeros gives two asterisks, a leading blank counts as a character,
  // and a string that starts with a zero byte shows nothing. The explicit lengths keep the zero
  // bytes in the strings.
  for (const EchoCase& c : {EchoCase{std::string("AB  \0\0", 6), 6, "**    "},
                            EchoCase{"", 4, "    "}, EchoCase{"ABCDEFG", 4, "****"},
                            EchoCase{" A ", 3, "** "}, EchoCase{std::string("\0AB", 3), 3, "   "}}) {
    EXPECT_EQ(passwordEcho(c.stored, c.width), c.echo) << c.stored;
  }
}

TEST(FieldEditor, MaskHelpers) {
  EXPECT_EQ(mergeMask("123456789", "999-99-9999"), "123-45-6789");
  EXPECT_EQ(mergeMask("12", "(99)-9"), "(12)- ");
  EXPECT_EQ(mergeMask("ABCDEFG", "###"), "ABC");
  // These six mask characters are positions and not literals, so an empty value leaves six blanks.
  EXPECT_EQ(mergeMask("", "~@*|#0"), "      ");
  // The literal is split because b is a hex digit and would otherwise be read as part of the
  // escape before it.
  EXPECT_EQ(removeChar("a\xFF" "b\xFF", '\xFF'), "ab");
  // Blanks survive along with letters and digits; only the punctuation goes.
  EXPECT_EQ(keepAlphanumeric("A-b.c 9/z!"), "Abc 9z");
}

}  // namespace

}  // namespace burolink
