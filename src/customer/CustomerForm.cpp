/*
 * Runs the applicant entry form: labels are drawn once, then a loop offers one slot's text to the
 * editor, stores the result in the caller's record and shows all values again. The slot table
 * drives both showing and editing; text slots reach the record by byte offset, number slots by
 * their kind. Escape drops the edit in progress, but slots stored earlier keep their new values.
 * F5 and F10 store the slot and leave the caller to act on the key.
 */
#include "customer/CustomerForm.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "customer/CustomerTexts.h"
#include "ui/App.h"
#include "ui/FieldEditor.h"
#include "ui/Primitives.h"

namespace burolink {

namespace {

// The kind decides how a slot reaches the record: textSlot uses the offset, the other three each
// stand for one 32-bit member.
enum SlotKind { textSlot, ssnSlot, spouseSsnSlot, birthDateSlot };

struct FormSlot {
  SlotKind kind;
  std::size_t offset;  // of the text field in the record
  int row;
  int column;
  // For a text slot this is the member's size in bytes, with no terminator; for a number slot it
  // is the shown width, separators included.
  int width;
  const char* picture;
};

// Offset and width come from the record's member, so they follow a change of its size. The picture
// does not and must be matched by hand.
#define TEXT_SLOT(field, row, column, picture) \
  FormSlot { textSlot, offsetof(CustomerRecord, field), row, column, sizeof(CustomerRecord::field), picture }

const char* const name15 = "###############";
const char* const city35 = "###################################";

// In visiting order. The street numbers start on their label's colon.
const FormSlot formSlots[] = {
    TEXT_SLOT(firstName, 6, 15, name15),
    TEXT_SLOT(middleInitial, 6, 35, "#"),
    TEXT_SLOT(lastName, 6, 48, name15),
    TEXT_SLOT(suffix, 6, 73, "##"),
    FormSlot{ssnSlot, 0, 8, 8, 11, "999-99-9999"},
    FormSlot{birthDateSlot, 0, 8, 27, 8, "19/39/99"},
    TEXT_SLOT(sex, 8, 43, "|"),
    TEXT_SLOT(spouseName, 10, 16, name15),
    TEXT_SLOT(spouseMiddleInitial, 10, 45, "#"),
    FormSlot{spouseSsnSlot, 0, 10, 60, 11, "999-99-9999"},
    TEXT_SLOT(streetNumber, 14, 19, "######"),
    TEXT_SLOT(streetName, 14, 39, name15),
    TEXT_SLOT(streetType, 14, 61, "###"),
    TEXT_SLOT(apartment, 14, 72, "#####"),
    TEXT_SLOT(city, 16, 9, city35),
    TEXT_SLOT(state, 16, 52, "##"),
    TEXT_SLOT(zipCode, 16, 61, "#####"),
    TEXT_SLOT(previousStreetNumber, 20, 19, "#####"),
    TEXT_SLOT(previousStreetName, 20, 39, name15),
    TEXT_SLOT(previousStreetType, 20, 61, "###"),
    TEXT_SLOT(previousApartment, 20, 72, "#####"),
    TEXT_SLOT(previousCity, 22, 9, city35),
    TEXT_SLOT(previousState, 22, 52, "##"),
    TEXT_SLOT(previousZipCode, 22, 61, "#####"),
};

#undef TEXT_SLOT

constexpr int slotCount = static_cast<int>(sizeof formSlots / sizeof formSlots[0]);
// Adding or removing a slot stops the build until this count is changed too.
static_assert(slotCount == 24);

// Slot numbers start at 1, so slot 1 is entry 0 and slot 24 is entry 23; 0 or 25 would reach
// outside the table.
const FormSlot& slotAt(int slot) { return formSlots[slot - 1]; }

// For text slots only: number slots carry offset 0, which would point at the initials.
char* textField(CustomerRecord& record, const FormSlot& slot) {
  return reinterpret_cast<char*>(&record) + slot.offset;
}

const char* textField(const CustomerRecord& record, const FormSlot& slot) {
  return reinterpret_cast<const char*>(&record) + slot.offset;
}

// Gives a reference so that storeSlot can assign through it. birthDate is the fallback, so a new
// number kind needs its own test here and in numberValue.
std::int32_t& numberField(CustomerRecord& record, const FormSlot& slot) {
  if (slot.kind == ssnSlot) return record.ssn;
  if (slot.kind == spouseSsnSlot) return record.spouseSsn;
  return record.birthDate;
}

std::int32_t numberValue(const CustomerRecord& record, const FormSlot& slot) {
  if (slot.kind == ssnSlot) return record.ssn;
  if (slot.kind == spouseSsnSlot) return record.spouseSsn;
  return record.birthDate;
}

std::string separator() { return "\xC3" + repeatChar(73, 196) + "\xB4"; }

// Leaves the colour at 1 on 7, which the separator printed after each heading relies on.
void drawHeading(App& app, int row, int column, const std::string& title) {
  setColour(app, 4, 7);
  printAt(app, row, column, title);
  setColour(app, 1, 7);
}

void drawAddressLabels(App& app, int streetRow, int cityRow) {
  printAt(app, streetRow, 4,
          "Street Or Box #: " + repeatChar(6, ' ') + "Street Name: " + repeatChar(16, ' ') +
              "Type: " + repeatChar(4, ' ') + "APT #: ");
  // "City: " starts at column 4 and takes six columns; the 36 blanks then put "State:" at 46, so
  // its value follows the colon at 52.
  printAt(app, cityRow, 4,
          "City: " + repeatChar(16, ' ') + repeatChar(20, ' ') + "State:    " + " Zip:       ");
}

// What the editor is offered: a number that lost its leading zeros gets them
// back, and one too short to be real is offered as zeros.
std::string numberEditText(const CustomerRecord& record, const FormSlot& slot) {
  // A birth date of 10203 is offered as 010203, while 1020, with only four digits, is offered as
  // six zeros.
  std::string d = numberDigits(numberValue(record, slot));
  if (slot.kind == birthDateSlot) {
    if (d.size() <= 4) return "000000";
    if (d.size() == 5) return "0" + d;
    return d;
  }
  // A stored 1234567 is offered as 001234567 and 123456 as nine zeros, the same limits
  // ssnForDisplay uses, so the edit starts from the digits on the screen.
  if (d.size() < 7) return "000000000";
  if (d.size() < 9) return std::string(9 - d.size(), '0') + d;
  return d;
}

std::string editText(const CustomerRecord& record, const FormSlot& slot) {
  if (slot.kind == textSlot) {
    // The field has no terminator, so its length must be given; zero bytes of an empty record come
    // along in the text.
    return std::string(textField(record, slot), static_cast<std::size_t>(slot.width));
  }
  return numberEditText(record, slot);
}

// A blank the operator typed into a digit position is dropped: the number is
// read from the digits alone.
std::int32_t numberFromEdited(const std::string& edited) {
  std::int64_t value = 0;
  int digits = 0;
  for (char c : edited) {
    // Separators are skipped the same way: "12 -45-6789" reads as 12456789, which then shows as
    // 012-45-6789.
    if (c < '0' || c > '9') continue;
    if (++digits > 9) break;  // the pictures admit at most nine
    value = value * 10 + (c - '0');
  }
  // Nine digits give at most 999999999, which fits 32 bits.
  return static_cast<std::int32_t>(value);
}

void storeSlot(CustomerRecord& record, const FormSlot& slot, const std::string& edited) {
  if (slot.kind != textSlot) {
    numberField(record, slot) = numberFromEdited(edited);
    return;
  }
  char* field = textField(record, slot);
  for (std::size_t i = 0; i < static_cast<std::size_t>(slot.width); ++i) {
    // Short text is filled with blanks and long text cut at the width, so old characters do not
    // linger and the next member is not overwritten.
    field[i] = i < edited.size() ? edited[i] : ' ';
  }
}

// The slots form a ring: going back from 1 gives 24, and going on from 24 gives 1.
int previousSlot(int slot) { return slot == 1 ? slotCount : slot - 1; }
int nextSlot(int slot) { return slot == slotCount ? 1 : slot + 1; }

}  // namespace

void drawCustomerForm(App& app) {
  int bright = app.vars.brightColour;
  setColour(app, bright, 1);
  printAt(app, 2, 20, "Press F10 To Pull Report Or F5 to Clear Data");

  setColour(app, 1, 7);
  drawFrame(app, 3, 3, 23, 77);
  drawHeading(app, 4, 31, "Personal Information");
  printAt(app, 5, 3, separator());

  setColour(app, 0, 7);
  printAt(app, 6, 4,
          "First Name: " + repeatChar(16, ' ') + "MI:   " + "Last Name: " + repeatChar(16, ' ') +
              " Suffix: ");
  printAt(app, 8, 4,
          "SS#: " + repeatChar(14, ' ') + "DOB: " + repeatChar(11, ' ') + "SEX: " +
              repeatChar(4, ' '));
  printAt(app, 10, 4,
          "Spouse Name:" + repeatChar(19, ' ') + "Spouse MI:" + repeatChar(4, ' ') + "Spouse SS#:");

  setColour(app, 1, 7);
  printAt(app, 11, 3, separator());
  drawHeading(app, 12, 36, "Address");
  printAt(app, 13, 3, separator());
  setColour(app, 0, 7);
  drawAddressLabels(app, 14, 16);

  setColour(app, 1, 7);
  printAt(app, 17, 3, separator());
  drawHeading(app, 18, 32, "Previous Address");
  printAt(app, 19, 3, separator());
  setColour(app, 0, 7);
  drawAddressLabels(app, 20, 22);
}

void showCustomerValues(App& app, const CustomerRecord& record) {
  setColour(app, app.vars.brightColour, 0);
  for (const FormSlot& slot : formSlots) {
    moveCursor(app, slot.row, slot.column);
    if (slot.kind == textSlot) {
      print(app, std::string(textField(record, slot), static_cast<std::size_t>(slot.width)));
    } else if (slot.kind == birthDateSlot) {
      print(app, birthDateForDisplay(record.birthDate));
    } else {
      print(app, ssnForDisplay(numberValue(record, slot)));
    }
  }
}

int runCustomerForm(App& app, CustomerRecord& record, int& exitKey) {
  int aborted = NO;
  drawCustomerForm(app);
  showCustomerValues(app, record);
  int slot = 1;
  bool finished = false;
  while (!finished) {
    // Refers to the table entry, not to the slot number, so it still means the edited slot after
    // the switch has moved on.
    const FormSlot& current = slotAt(slot);
    moveCursor(app, current.row, current.column);
    std::string edited = editText(record, current);
    // Writes straight to the caller's variable on each pass; the last value tells the caller how
    // the form ended.
    exitKey = editFieldFiltered(app, edited, current.picture);
    switch (exitKey) {
      case keycode::escape:
        aborted = YES;
        finished = true;
        break;
      case scancode::up:
      case scancode::pageUp:
        storeSlot(record, current, edited);
        slot = previousSlot(slot);
        break;
      case scancode::down:
      case scancode::pageDown:
      case keycode::enter:
      case keycode::tab:
        storeSlot(record, current, edited);
        slot = nextSlot(slot);
        break;
      case scancode::f5:
      case scancode::f10:
        storeSlot(record, current, edited);
        finished = true;
        break;
      // A key with no meaning here still stores the text, and the same slot is then edited again
      // from its stored form.
      default:
        storeSlot(record, current, edited);
        break;
    }
    // A program that is ending counts as Escape for the caller, even though the switch may already
    // have stored this slot. A form just finished by F5 or F10 keeps its own key and result.
    if (app.vars.programEnded && !finished) {
      aborted = YES;
      exitKey = keycode::escape;
      finished = true;
    }
    // Runs after the last pass too, so the screen shows the record as it is returned, with zeros
    // and separators put back.
    showCustomerValues(app, record);
  }
  return aborted;
}

}  // namespace burolink
