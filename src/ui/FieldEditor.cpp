/*
 * Edits a text in place against a mask made of literals, which stay put, and data positions, which
 * take certain keys. runEdit merges the value into a display string as long as the mask, then
 * loops: settle the cursor, redraw, wait for a key, and pass it to extendedKey or typedKey until
 * one returns something other than noExit. Cursor position and insert mode live in app.vars, so an
 * edit resets them at its start. On leaving, the data positions are collected back into the value.
 * typeIntoFiltered applies the same key rules to a whole text without touching the screen.
 */
#include "ui/FieldEditor.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "ui/App.h"
#include "ui/BaseLetters.h"
#include "ui/Primitives.h"
#include "text/TextHelpers.h"

namespace burolink {

namespace {

// Stands in for a literal while the data is shifted, so literals never move.
constexpr char marker = static_cast<char>(255);
// Exit keys are positive codes, so -1 cannot be mistaken for one.
constexpr int noExit = -1;

// The characters listed here and the digits mark data positions; any other mask character is shown
// as it stands and skipped by the cursor.
bool isLiteral(char maskChar) {
  return !(maskChar == '~' || maskChar == '@' || maskChar == '#' || maskChar == '*' ||
           maskChar == '|' || (maskChar >= '0' && maskChar <= '9'));
}

int upper(int code) { return code >= 'a' && code <= 'z' ? code - 32 : code; }
int lower(int code) { return code >= 'A' && code <= 'Z' ? code + 32 : code; }

// Whether the mask position takes the key; a key not taken acts as nothing.
bool takes(char maskChar, int code) {
  // A digit in the mask is an upper limit on the key's code: '3' takes '0' to '3', but also the
  // codes below '0', among them blank and backspace (8). '~' reaches the default and takes no key,
  // although it counts as a data position.
  if (maskChar >= '0' && maskChar <= '9') return code <= maskChar;
  switch (maskChar) {
    case '@': return (upper(code) >= 'A' && upper(code) <= 'Z') || code == ' ' || code == 8;
    case '*': return upper(code) == 'Y' || upper(code) == 'N' || code == ' ';
    case '|': return upper(code) == 'M' || upper(code) == 'F' || code == ' ';
    case '#': return true;
    default: return false;
  }
}

// A key the editor types into a data position (the others move, end or
// erase, or do nothing).
bool typedAsText(int code) { return code >= 32 && code <= 126; }

// The state of one edit. It holds app and mask by reference, so both must outlive it.
struct EditSession {
  App& app;
  const std::string& mask;
  EditOptions options;
  bool secret;
  int row = 1;
  int column = 1;
  // The mask's length, literals included; cursor positions run from 1 to this.
  int length = 0;
  // One character for each mask position, literals in place. The functions index display and mask
  // together, so the two must stay equally long.
  std::string display;
  // The display as the edit began, which ESC puts back.
  std::string entry;
};

// Positions count from 1 as the cursor does, hence the subtraction; position 0 must not be passed.
char maskAt(const EditSession& s, int position) {
  return s.mask[static_cast<std::size_t>(position - 1)];
}

char& displayAt(EditSession& s, int position) {
  return s.display[static_cast<std::size_t>(position - 1)];
}

// A password shows as asterisks up to its last non-blank character.
std::string shownText(const EditSession& s) {
  if (!s.secret) return s.display;
  std::string shown = s.display;
  // Blanks inside the password are starred too: over a mask of six '#', "AB C  " shows as "****
  // ".
  std::size_t end = 0;  // one past the last non-blank data character
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (!isLiteral(s.mask[i]) && shown[i] != ' ') end = i + 1;
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (!isLiteral(s.mask[i])) shown[i] = i < end ? '*' : ' ';
  }
  return shown;
}

void writeDisplay(EditSession& s) { printAt(s.app, s.row, s.column, shownText(s)); }

// Puts the cursor on a data position, first searching right, then back from the end. With mask
// "99-99" position 3 becomes 4. With "99%" position 3 runs off the end and falls back to 2, so
// further typing replaces the second digit. The key handlers rely on this and may leave the cursor
// on a literal or one past the end.
void normaliseCursor(EditSession& s) {
  int& cursor = s.app.vars.editCursor;
  if (cursor < 1) cursor = 1;
  while (cursor <= s.length && isLiteral(maskAt(s, cursor))) ++cursor;
  if (cursor > s.length) {
    cursor = s.length;
    while (cursor > 1 && isLiteral(maskAt(s, cursor))) --cursor;
  }
  if (cursor < 1) cursor = 1;
  if (cursor > s.length) cursor = s.length;
}

// Lays the data through the editable positions again after markers held the
// literals' places during a shift.
void rebuildFromMarked(EditSession& s, const std::string& marked) {
  s.display = mergeMask(removeChar(marked, marker), s.mask);
}

// Typed text ends at code 126, so the marker cannot be typed as data.
std::string markLiterals(const EditSession& s) {
  std::string marked = s.display;
  for (int p = 1; p <= s.length; ++p) {
    if (isLiteral(maskAt(s, p))) marked[static_cast<std::size_t>(p - 1)] = marker;
  }
  return marked;
}

void moveLeft(EditSession& s) {
  int& cursor = s.app.vars.editCursor;
  if (cursor <= 1) return;
  --cursor;
  while (cursor >= 1 && isLiteral(maskAt(s, cursor))) --cursor;
  // Only literals lay to the left, so the cursor returns to the first data position: with mask
  // "(999)" a move left from 2 ends at 2 again.
  if (cursor < 1) {
    cursor = 1;
    while (cursor < s.length && isLiteral(maskAt(s, cursor))) ++cursor;
  }
}

// Inserts before the cursor and pushes the rest right, across literals. With mask "99-99", display
// "12-45" and cursor 2, a '3' gives the marked text 1, 3, 2, marker, 4 once cut to five
// characters, which is laid out as "13-24"; the 5 falls off the end. At the last position nothing
// is inserted and the terminal beeps.
void insertChar(EditSession& s, char ch) {
  int& cursor = s.app.vars.editCursor;
  std::string marked = markLiterals(s);
  if (cursor < s.length) {
    std::size_t at = static_cast<std::size_t>(cursor - 1);
    std::string left = marked.substr(0, at);
    std::string right = marked.substr(at);
    std::size_t firstData = left.find_first_not_of(' ');
    left = firstData == std::string::npos ? std::string() : left.substr(firstData);
    std::size_t lastData = right.find_last_not_of(' ');
    right = lastData == std::string::npos ? std::string() : right.substr(0, lastData + 1);
    marked = (left + ch + right).substr(0, static_cast<std::size_t>(s.length));
    ++cursor;
  } else {
    beep(s.app);
  }
  rebuildFromMarked(s, marked);
}

void typeChar(EditSession& s, int code) {
  if (s.options.letterCase == LetterCase::upper) code = upper(code);
  if (s.options.letterCase == LetterCase::lower) code = lower(code);
  int& cursor = s.app.vars.editCursor;
  if (s.length > 1 && cursor == s.length && s.app.vars.beepAtFieldEnd) beep(s.app);
  char ch = static_cast<char>(code);
  if (!s.app.vars.insertMode) {
    // Overtyping shifts nothing; the step to the right may reach a literal or pass the end, which
    // normaliseCursor settles before the next key is read.
    displayAt(s, cursor) = ch;
    ++cursor;
  } else {
    insertChar(s, ch);
  }
}

// Blanks the character to the left without closing the gap: in "12-34" with the cursor on the 3,
// it skips the literal and leaves "1 -34".
void backspace(EditSession& s) {
  int& cursor = s.app.vars.editCursor;
  if (cursor <= 1) return;
  int was = cursor;
  moveLeft(s);
  // When moveLeft found only literals, the cursor has not gone back and nothing is erased.
  if (cursor < was && !isLiteral(maskAt(s, cursor))) displayAt(s, cursor) = ' ';
}

// The control keys are handled before the mask is asked, so Enter, Tab and ESC work at any
// position. One that may not leave the field falls through to the test below and types nothing,
// since it is below 32.
int ordinaryKey(EditSession& s, int code) {
  char m = maskAt(s, s.app.vars.editCursor);
  switch (code) {
    case 13:
      if (s.options.allowEnter) return 13;
      break;
    case 9:
      if (s.options.allowTab) return 9;
      break;
    case 5:
      s.display = mergeMask("", s.mask);
      s.app.vars.editCursor = 1;
      break;
    case 27:
      // The entry text comes back even where ESC may not leave the field; in that case editing
      // goes on from it.
      s.display = s.entry;
      s.app.vars.editCursor = 1;
      if (s.options.allowEscape) return 27;
      break;
    default:
      break;
  }
  if (!takes(m, code)) return noExit;
  if (typedAsText(code)) {
    typeChar(s, code);
  } else if (code == 8 || code == 127) {
    backspace(s);
  }
  return noExit;
}

// A letter with a diacritic from a UTF-8 terminal is typed as its base
// letters; every other key above 127 acts as nothing, as before.
int typedKey(EditSession& s, const Key& key) {
  std::string_view letters = key.code > 127 ? baseLetters(key.character) : std::string_view();
  if (letters.empty()) return ordinaryKey(s, key.code);
  // None of these letters is an exit key, so the result can be ignored. The cursor is not settled
  // between two letters: when "Æ" is overtyped at the last position, the 'A' is stored and the 'E'
  // meets the end of the mask, which takes no key.
  for (char letter : letters) ordinaryKey(s, letter);
  return noExit;
}

int extendedKey(EditSession& s, int scan) {
  int& cursor = s.app.vars.editCursor;
  switch (scan) {
    case 75: moveLeft(s); break;
    case 77: ++cursor; break;
    case 71: cursor = 1; break;
    case 79: cursor = s.length; break;
    case 82: s.app.vars.insertMode = !s.app.vars.insertMode; break;
    // Delete turns the character under the cursor into a marker as well, so rebuilding closes the
    // gap: "12-34" with the cursor on the 2 leaves the data "134", shown as "13-4 ".
    case 83: {
      std::string marked = markLiterals(s);
      marked[static_cast<std::size_t>(cursor - 1)] = marker;
      rebuildFromMarked(s, marked);
      break;
    }
    case 72: if (s.options.allowUp) return 72; break;
    case 73: if (s.options.allowPageUp) return 73; break;
    case 80: if (s.options.allowDown) return 80; break;
    case 81: if (s.options.allowPageDown) return 81; break;
    // Shift+Tab is reported as Up, so callers need no case of their own for it.
    case 15: if (s.options.allowTab) return 72; break;
    case 63: return 63;
    case 68: return 68;
    default: break;
  }
  return noExit;
}

// What an edit gives back: the data positions without their outer blanks.
std::string withoutOuterBlanks(const std::string& data) {
  std::size_t first = data.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return data.substr(first, data.find_last_not_of(' ') - first + 1);
}

// Leaves the literals out and trims only the ends: "13-4 " gives "134", while "1 -34" keeps its
// inner blank as "1 34".
std::string editableData(const EditSession& s) {
  std::string data;
  for (int p = 1; p <= s.length; ++p) {
    if (!isLiteral(maskAt(s, p))) data.push_back(s.display[static_cast<std::size_t>(p - 1)]);
  }
  return withoutOuterBlanks(data);
}

// The text as the field shows it: the mask's literals in their places.
bool showsTheLiterals(const std::string& text, const std::string& mask) {
  if (text.size() != mask.size()) return false;
  for (std::size_t i = 0; i < mask.size(); ++i) {
    if (isLiteral(mask[i]) && text[i] != mask[i]) return false;
  }
  return true;
}

// The value comes in as data without literals and goes out the same way, on every exit key
// including ESC, so even an unchanged value loses its outer blanks.
int runEdit(EditSession& s, std::string& value) {
  App& app = s.app;
  int savedForeground = app.io.screen.foreground();
  int savedBackground = app.io.screen.background();
  s.row = app.io.screen.cursorRow();
  s.column = app.io.screen.cursorColumn();
  s.length = static_cast<int>(s.mask.size());
  if (s.length == 0) return 13;  // nothing to edit; callers never pass an empty mask

  std::string given = value.substr(0, static_cast<std::size_t>(s.length));
  given.resize(static_cast<std::size_t>(s.length), ' ');
  s.display = mergeMask(given, s.mask);
  s.entry = s.display;
  app.vars.insertMode = false;
  app.vars.editCursor = 1;
  int exitKey = noExit;

  setColour(app, app.vars.brightColour, 0);
  writeDisplay(s);
  while (exitKey == noExit) {
    // Must come before the drawing and the key handlers, which index the mask at the cursor.
    normaliseCursor(s);
    writeDisplay(s);
    moveCursor(app, s.row, s.column + app.vars.editCursor - 1);
    showBlockCursor(app);
    Key key = readKeyWaiting(app);
    hideCursor(app);
    exitKey = key.extended() ? extendedKey(s, key.scan) : typedKey(s, key);
  }
  hideCursor(app);
  writeDisplay(s);
  value = editableData(s);
  setColour(app, savedForeground, savedBackground);
  return exitKey;
}

int editWith(App& app, std::string& value, const std::string& mask, const EditOptions& options,
             bool secret) {
  // Filled by position, so the order of EditSession's fields matters; runEdit sets everything
  // after the secret flag.
  EditSession session{app, mask, options, secret, 1, 1, 0, std::string(), std::string()};
  return runEdit(session, value);
}

// The defaults: every exit key works and typed letters are stored in upper case, passwords
// included.
constexpr EditOptions allAllowed{};

}  // namespace

int editField(App& app, std::string& value, const std::string& mask, const EditOptions& options) {
  return editWith(app, value, mask, options, false);
}

int editFieldPlain(App& app, std::string& value, const std::string& mask) {
  return editWith(app, value, mask, allAllowed, false);
}

int editFieldFiltered(App& app, std::string& value, const std::string& mask) {
  int exitKey = editFieldPlain(app, value, mask);
  // Runs after ESC too, so a restored "A-1" still comes back as "A1".
  value = keepAlphanumeric(value);
  return exitKey;
}

int editFieldSecret(App& app, std::string& value, const std::string& mask) {
  return editWith(app, value, mask, allAllowed, true);
}

int maskWidth(const std::string& mask) {
  int width = 0;
  for (char m : mask) width += isLiteral(m) ? 0 : 1;
  return width;
}

// Tells a text with literals from bare data by length and literals. For mask "99-99", "12-34" and
// "1234" both give the keys 1234, while "12345" lacks the '-' and is too long for four positions.
TypedEntry typeIntoFiltered(const std::string& typed, const std::string& mask,
                            const std::string& offered, std::string& value) {
  std::string keys;
  if (showsTheLiterals(typed, mask)) {
    for (std::size_t i = 0; i < mask.size(); ++i) {
      if (!isLiteral(mask[i])) keys.push_back(typed[i]);
    }
  } else {
    keys = typed;
  }
  if (static_cast<int>(keys.size()) > maskWidth(mask)) return TypedEntry::tooLong;
  // Over what the field offers, from its first position, as the cursor
  // skips the literals; each key upper-cased as editFieldPlain does.
  std::string data = offered.substr(0, std::min(offered.size(), mask.size()));
  // Keys overwrite from the left and the rest of the offered text stays: "12" typed over "5678"
  // gives "1278".
  data.resize(static_cast<std::size_t>(maskWidth(mask)), ' ');
  std::size_t next = 0;
  for (char m : mask) {
    if (isLiteral(m)) continue;
    if (next >= keys.size()) break;
    int code = static_cast<unsigned char>(keys[next]);
    if (!typedAsText(code) || !takes(m, code)) return TypedEntry::notTaken;
    data[next++] = static_cast<char>(upper(code));
  }
  // The value is written only here, after the last key has passed.
  value = keepAlphanumeric(withoutOuterBlanks(data));
  return TypedEntry::taken;
}

// The result is as long as the mask: missing data becomes blanks and surplus data is dropped, so
// "134" in "99-99" gives "13-4 ".
std::string mergeMask(const std::string& data, const std::string& mask) {
  std::string display;
  std::size_t next = 0;
  for (char m : mask) {
    if (isLiteral(m)) {
      display.push_back(m);
    } else {
      display.push_back(next < data.size() ? data[next] : ' ');
      ++next;
    }
  }
  return display;
}

std::string removeChar(const std::string& text, char ch) {
  std::string kept;
  for (char c : text) {
    if (c != ch) kept.push_back(c);
  }
  return kept;
}

std::string keepAlphanumeric(const std::string& text) {
  std::string kept;
  for (char c : text) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ')
      kept.push_back(c);
  }
  return kept;
}

std::string passwordEcho(const std::string& stored, int width) {
  std::string text = cutAtNul(stored);
  std::size_t last = text.find_last_not_of(' ');
  std::size_t count = last == std::string::npos ? 0 : last + 1;
  std::size_t fieldWidth = width > 0 ? static_cast<std::size_t>(width) : 0;
  // Without this limit the unsigned subtraction below would wrap for a password longer than the
  // field.
  if (count > fieldWidth) count = fieldWidth;
  return std::string(count, '*') + std::string(fieldWidth - count, ' ');
}

}  // namespace burolink
