/*
 * Shows and edits the connection settings of the three bureaus on one screen. Fields are numbered
 * 1 to 15, and that number ties everything together: bureauPlaces gives the position and kind,
 * blockOf the bureau, slotInBlock the member within it. editBureauData draws the screen, then
 * loops over fields, reading each through bureauText and writing it back through storeBureauField.
 * Changes go straight into the caller's record; nothing here writes it to disk.
 */
#include <string>

#include "config/ConfigFields.h"
#include "config/ConfigRecord.h"
#include "config/ConfigScreens.h"
#include "ui/App.h"
#include "ui/FieldEditor.h"
#include "ui/Primitives.h"

namespace burolink {

namespace {

constexpr int bureauFieldCount = 15;
// Also the number of bytes bureauText reads from the stored password, so it must not exceed that
// array's size.
constexpr int passwordWidth = 24;
constexpr int speedWidth = 5;

// The kind picks the editor and the mask: passwords use editFieldSecret, speeds a mask of nines.
enum FieldKind { textField, passwordField, speedField };

struct BureauPlace {
  int row;
  int column;
  int width;
  FieldKind kind;
};

// Entry 0 is a filler, so that a field number is its own index. A new or moved field also needs
// blockOf, slotInBlock and the texts of fields 11 to 13 to agree.
const BureauPlace bureauPlaces[bureauFieldCount + 1] = {
    {0, 0, 0, textField},
    {6, 18, 25, textField},       // equifax phoneNumber
    {6, 53, 24, passwordField},   // equifax password
    {8, 17, 5, speedField},       // equifax modemSpeed
    {8, 42, 35, textField},       // equifax modemInitString
    {12, 18, 25, textField},      // transUnion phoneNumber
    {12, 53, 24, passwordField},  // transUnion password
    {14, 17, 5, speedField},      // transUnion modemSpeed
    {14, 42, 35, textField},      // transUnion modemInitString
    {18, 18, 25, textField},      // trw phoneNumber
    {18, 53, 24, passwordField},  // trw password
    {20, 16, 6, textField},       // hostName
    {20, 36, 9, textField},       // uicCode
    {20, 58, 5, textField},       // preamble
    {22, 17, 5, speedField},      // trw modemSpeed
    {22, 42, 35, textField},      // trw modemInitString
};

// The bureau of fields 1-4, 5-8 and 9-15: Equifax, Trans Union, TRW.
template <typename Record>
auto& blockOf(Record& record, int field) {
  // The answer keeps the record's constness: bureauText reads through a const block,
  // storeBureauField writes through a plain one.
  return field <= 4 ? record.equifax : field <= 8 ? record.transUnion : record.trw;
}

std::string mask(const BureauPlace& place) {
  return std::string(static_cast<std::size_t>(place.width), place.kind == speedField ? '9' : '#');
}

// Padding wipes the digits of a longer number shown before: 2400 after 19200 is drawn as "2400 ".
// An edit starts from the bare "2400".
std::string speedText(std::int32_t speed, bool padded) {
  std::string text = std::to_string(speed);
  if (padded && text.size() < speedWidth) text.resize(speedWidth, ' ');
  return text;
}

// Texts of the fields that are not the phone number, password, speed or
// initialisation string of a block: TRW's host name, UIC code and preamble.
std::string trwText(const ConfigRecord& record, int field, bool shown) {
  switch (field) {
    case 11: return shown ? shownText(record.hostName) : editText(record.hostName);
    case 12: return shown ? shownText(record.uicCode) : editText(record.uicCode);
    default: return shown ? shownText(record.preamble) : editText(record.preamble);
  }
}

// Fields 1 to 4 of a block are phone, password, speed and init string; TRW's
// fields 14 and 15 are its speed and init string.
int slotInBlock(int field) {
  // Field 7 gives (7 - 1) % 4 + 1 = 3, the Trans Union speed.
  if (field <= 8) return (field - 1) % 4 + 1;
  // Fields 9 and 10 become slots 1 and 2; below, 14 and 15 become 3 and 4.
  if (field <= 10) return field - 8;
  if (field >= 14) return field - 11;
  return 0;  // TRW's extra texts
}

// What the screen shows (shown) or what an edit starts from.
std::string bureauText(const ConfigRecord& record, int field, bool shown) {
  const BureauBlock& block = blockOf(record, field);
  switch (slotInBlock(field)) {
    case 1: return shown ? shownText(block.phoneNumber) : editText(block.phoneNumber);
    case 2:
      // The length is given, so the password is taken at full width whatever bytes it holds, and
      // passwordEcho decides what appears.
      return shown ? passwordEcho(std::string(block.password, passwordWidth), passwordWidth)
                   : editText(block.password);
    case 3: return speedText(block.modemSpeed, shown);
    case 4: return shown ? shownText(block.modemInitString) : editText(block.modemInitString);
    default: return trwText(record, field, shown);
  }
}

void storeBureauField(ConfigRecord& record, int field, const std::string& before,
                      const std::string& edited) {
  BureauBlock& block = blockOf(record, field);
  switch (slotInBlock(field)) {
    case 1: storeEditedText(block.phoneNumber, before, edited); break;
    case 2: storeEditedText(block.password, before, edited); break;
    case 3:
      // A speed that was not changed is left alone; otherwise the number at the start of the text
      // is stored.
      if (!unchangedNumber(before, edited, speedWidth)) block.modemSpeed = static_cast<std::int32_t>(leadingNumber(edited));
      break;
    case 4: storeEditedText(block.modemInitString, before, edited); break;
    // Slot 0, fields 11 to 13: these texts belong to the record itself, not to a bureau's block.
    default:
      if (field == 11) storeEditedText(record.hostName, before, edited);
      if (field == 12) storeEditedText(record.uicCode, before, edited);
      if (field == 13) storeEditedText(record.preamble, before, edited);
      break;
  }
}

}  // namespace

void drawBureauScreen(App& app) {
  setColour(app, app.vars.brightColour, 1);
  printAt(app, 2, 35, "ESC To EXIT");
  setColour(app, 1, 7);
  drawBox(app, 3, 3, 23, 77);
  // Line-drawing characters of code page 437: 1 + 73 + 1 = 75 columns, from the box's left edge at
  // 3 to its right edge at 77.
  for (int row : {5, 9, 11, 15, 17}) printAt(app, row, 3, "\xC3" + repeatChar(73, 196) + "\xB4");
  setColour(app, 4, 7);
  printAt(app, 4, 15, "                     EQUIFAX ");
  printAt(app, 10, 15, "                   TRANS UNION");
  printAt(app, 16, 15, "                       TRW");
  setColour(app, 0, 7);
  for (int row : {6, 12, 18}) {
    // The gaps in the labels must fit bureauPlaces: "Phone Number:" fills columns 5 to 17 and its
    // value starts at 18.
    printAt(app, row, 5, "Phone Number:                          Password:");
  }
  printAt(app, 7, 5, "Password = Member Number-Security Code. Example:482KM35-70");
  printAt(app, 13, 5, "Password = Subscriber Number,Password.  Example:Q8047,612");
  printAt(app, 19, 5, "Password = Subscriber NumberPassword.  Example:907318KQW");
  for (int row : {8, 14, 22}) printAt(app, row, 5, "Modem Speed:       Modem Init String:");
  printAt(app, 20, 5, "Host Name:           UIC Code:             Preamble:          ");
}

void showBureauValues(App& app, const ConfigRecord& record) {
  setColour(app, app.vars.brightColour, 0);
  for (int field = 1; field <= bureauFieldCount; ++field) {
    const BureauPlace& place = bureauPlaces[field];
    printAt(app, place.row, place.column, bureauText(record, field, true));
  }
}

// Runs until fieldAfterKey answers 0 or the program is ending. Each field is stored as it is left,
// so ending the loop does not undo earlier edits.
void editBureauData(App& app, ConfigRecord& record) {
  drawBureauScreen(app);
  showBureauValues(app, record);
  int field = 1;
  while (field != 0 && !app.vars.programEnded) {
    const BureauPlace& place = bureauPlaces[field];
    // Uses the edit form, not the shown one: a password's echo must never become the text that is
    // edited and stored.
    std::string before = bureauText(record, field, false);
    std::string edited = before;
    moveCursor(app, place.row, place.column);
    int key = place.kind == passwordField ? editFieldSecret(app, edited, mask(place))
                                          : editFieldPlain(app, edited, mask(place));
    if (keyStoresValue(key)) storeBureauField(record, field, before, edited);
    field = fieldAfterKey(field, key, bureauFieldCount);
    // Redraws from the record, so typing that was not stored disappears and an edited password is
    // back to its echo.
    showBureauValues(app, record);
  }
}

}  // namespace burolink
