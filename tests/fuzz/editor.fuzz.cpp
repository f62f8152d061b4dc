// The masked field editor and the customer form under arbitrary key streams:
// no crash, the cursor always inside the field being edited, and every text
// the form stores made of upper-case letters, digits and blanks.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "customer/CustomerForm.h"
#include "customer/CustomerRecord.h"
#include "fuzz/FuzzRig.h"
#include "ui/FieldEditor.h"
#include "ui/Primitives.h"

namespace burolink {

namespace {

// The masks the program's screens edit with.
const char* const realMasks[] = {
    "###############", "#", "##", "999-99-9999", "19/39/99", "|", "######", "###", "#####",
    "###################################", "4", "#########################", "99", "*",
    "####################", "########################", "99999", "9999", "#########"};

// The array ends in a NUL, which the pick in fuzzMask leaves out with sizeof - 1. A mask is a C++
// string there, so a NUL drawn by mistake would count as one more position.
const char maskAlphabet[] = "~@#*|0123456789-/ .";

// Three picks in four take a mask from realMasks: 5 % 4 is 1, so pick 5 gives entry 5, "|". The
// rest build one of 1 to 40 characters. With the input used up, the provider yields its minimums
// and the mask is "~", so the result is never empty.
std::string fuzzMask(FuzzedDataProvider& fdp) {
  unsigned pick = fdp.ConsumeIntegral<unsigned char>();
  constexpr unsigned realCount = sizeof realMasks / sizeof realMasks[0];
  if (pick % 4 != 0) return realMasks[pick % realCount];
  std::size_t length = fdp.ConsumeIntegralInRange<std::size_t>(1, 40);
  std::string mask;
  for (std::size_t i = 0; i < length; ++i) {
    mask.push_back(maskAlphabet[fdp.ConsumeIntegral<unsigned char>() % (sizeof maskAlphabet - 1)]);
  }
  return mask;
}

// Where the form edits: row, column, width of each of its slots.
struct Place {
  int row, column, width;
};
// Must agree with the cells runCustomerForm edits. If a slot moves there but not here, the check
// before each key fails with "cursor outside every form slot".
const Place formPlaces[] = {
    {6, 15, 15}, {6, 35, 1},  {6, 48, 15},  {6, 73, 2},  {8, 8, 11},   {8, 27, 8},
    {8, 43, 1},  {10, 16, 15}, {10, 45, 1}, {10, 60, 11}, {14, 19, 6}, {14, 39, 15},
    {14, 61, 3}, {14, 72, 5},  {16, 9, 35}, {16, 52, 2},  {16, 61, 5},  {20, 19, 5},
    {20, 39, 15}, {20, 61, 3}, {20, 72, 5}, {22, 9, 35},  {22, 52, 2},  {22, 61, 5}};

// The screen cursor and the edit cursor must name the same cell of one slot. Both count from 1: in
// {6, 48, 15}, edit cursor 3 belongs at column 50 and the last cell, 15, at column 62.
bool onAFormSlot(const Screen& screen, int editCursor) {
  for (const Place& p : formPlaces) {
    if (screen.cursorRow() == p.row && screen.cursorColumn() >= p.column &&
        screen.cursorColumn() < p.column + p.width && editCursor >= 1 && editCursor <= p.width &&
        screen.cursorColumn() == p.column + editCursor - 1)
      return true;
  }
  return false;
}

// NUL is accepted because the record starts zeroed and its fields are checked over their full
// width.
bool formText(unsigned char c) {
  return c == 0 || c == ' ' || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Looks at every byte of each array, not just up to the first NUL, so a bad byte left behind a
// shorter text is found too.
void checkStoredTexts(const CustomerRecord& r) {
  const std::pair<const char*, std::size_t> fields[] = {
      {r.sex, sizeof r.sex}, {r.firstName, sizeof r.firstName}, {r.lastName, sizeof r.lastName},
      {r.middleInitial, sizeof r.middleInitial}, {r.suffix, sizeof r.suffix},
      {r.spouseName, sizeof r.spouseName}, {r.spouseMiddleInitial, sizeof r.spouseMiddleInitial},
      {r.streetNumber, sizeof r.streetNumber}, {r.streetName, sizeof r.streetName},
      {r.streetType, sizeof r.streetType}, {r.apartment, sizeof r.apartment},
      {r.city, sizeof r.city}, {r.state, sizeof r.state}, {r.zipCode, sizeof r.zipCode},
      {r.previousStreetNumber, sizeof r.previousStreetNumber},
      {r.previousStreetName, sizeof r.previousStreetName},
      {r.previousStreetType, sizeof r.previousStreetType},
      {r.previousApartment, sizeof r.previousApartment}, {r.previousCity, sizeof r.previousCity},
      {r.previousState, sizeof r.previousState}, {r.previousZipCode, sizeof r.previousZipCode}};
  for (const auto& [text, width] : fields) {
    for (std::size_t i = 0; i < width; ++i) {
      if (!formText(static_cast<unsigned char>(text[i]))) {
        fuzzFailure("customer form stored byte " + std::to_string(static_cast<unsigned char>(text[i])));
      }
    }
  }
  // Numbers are held to the digits they can have: nine for both ssn fields, six for the birth
  // date.
  fuzzCheck(r.ssn >= 0 && r.ssn <= 999999999, "ssn out of range");
  fuzzCheck(r.spouseSsn >= 0 && r.spouseSsn <= 999999999, "spouse ssn out of range");
  fuzzCheck(r.birthDate >= 0 && r.birthDate <= 999999, "birth date out of range");
}

void fuzzOneField(FuzzedDataProvider& fdp) {
  FuzzProgram p;
  App& app = p.app;
  // The order of these reads decides what a saved input means, and the mask has to come first
  // because its length limits the column.
  std::string mask = fuzzMask(fdp);
  int length = static_cast<int>(mask.size());
  int row = fdp.ConsumeIntegralInRange<int>(1, 25);
  // Keeps the whole field on an 80-column row: a mask of 40 may start at column 41 at most and
  // then ends at column 80.
  int column = fdp.ConsumeIntegralInRange<int>(1, 81 - length);
  EditOptions options;
  options.letterCase = static_cast<LetterCase>(fdp.ConsumeIntegralInRange<int>(0, 2));
  for (bool* allow : {&options.allowUp, &options.allowPageUp, &options.allowDown, &options.allowPageDown,
                      &options.allowEnter, &options.allowTab, &options.allowEscape}) {
    *allow = fdp.ConsumeBool();
  }
  app.vars.beepAtFieldEnd = fdp.ConsumeBool();
  // May be longer than the mask and hold any byte, so the editor also has to cope with a bad
  // starting value.
  std::string value = fdp.ConsumeBytesAsString(fdp.ConsumeIntegralInRange<std::size_t>(0, 50));
  while (fdp.remaining_bytes() > 0) p.keyboard.keys.push_back(fuzzKey(fdp));
  // Has to be queued last: with no key left the editor would wait until the virtual time limit,
  // which counts as a failure.
  p.keyboard.keys.push_back(Key{0, 68});  // F10 leaves every field

  // Runs while a key is still queued, so also before the final F10. The cursor may reach the last
  // cell but not the one after it.
  p.keyboard.beforeKey = [&] {
    const Screen& s = app.io.screen;
    int cursor = app.vars.editCursor;
    fuzzCheck(cursor >= 1 && cursor <= length, "edit cursor outside the field");
    fuzzCheck(s.cursorRow() == row, "screen cursor left the field's row");
    fuzzCheck(s.cursorColumn() == column + cursor - 1, "screen cursor not at the edit cursor");
  };
  // editField is given no position, so the cursor must already stand on the field's first cell.
  moveCursor(app, row, column);
  int exitKey = editField(app, value, mask, options);
  // Character codes for Enter, Tab and Escape, then scan codes for Up, Page Up, Down, Page Down,
  // F5 and F10.
  static const int exits[] = {13, 9, 27, 72, 73, 80, 81, 63, 68};
  bool known = false;
  for (int e : exits) known = known || e == exitKey;
  if (!known) fuzzFailure("unknown exit key " + std::to_string(exitKey));
  // Only positions that take a typed character count, not the mask's fixed ones: "999-99-9999" is
  // 11 long but allows a value of 9.
  int editable = 0;
  for (char m : mask) {
    editable += m == '~' || m == '@' || m == '#' || m == '*' || m == '|' || (m >= '0' && m <= '9');
  }
  fuzzCheck(static_cast<int>(value.size()) <= editable, "value longer than the field");
}

void fuzzCustomerForm(FuzzedDataProvider& fdp) {
  FuzzProgram p;
  App& app = p.app;
  app.vars.beepAtFieldEnd = fdp.ConsumeBool();
  while (fdp.remaining_bytes() > 0) p.keyboard.keys.push_back(fuzzKey(fdp));
  p.keyboard.keys.push_back(Key{0, 68});
  p.keyboard.beforeKey = [&] {
    fuzzCheck(onAFormSlot(app.io.screen, app.vars.editCursor), "cursor outside every form slot");
  };
  // Lives outside the loop, so each round edits what the previous one stored.
  CustomerRecord record{};
  int exitKey = 0;
  // Several rounds, as the request driver shows the form again after a call.
  while (true) {
    runCustomerForm(app, record, exitKey);
    checkStoredTexts(record);
    // A leaving key in mid-stream ends a round early and the next one takes up the remaining keys.
    // Starting a round with none left would only run into the time limit.
    if (p.keyboard.keys.empty()) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  bool form = fdp.ConsumeBool();
  try {
    if (form) {
      fuzzCustomerForm(fdp);
    } else {
      fuzzOneField(fdp);
    }
  } catch (const VirtualTimeLimit&) {
    // Every key stream ends in F10, so running out of virtual time means a leaving key was not
    // obeyed.
    fuzzFailure("the editor waited although a leaving key was there");
  }
  return 0;
}

}  // namespace burolink
