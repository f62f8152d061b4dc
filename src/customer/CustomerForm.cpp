#include "customer/CustomerForm.h"

#include <cstddef>
#include <string>

#include "customer/CustomerFields.h"
#include "ui/App.h"
#include "ui/FieldEditor.h"
#include "ui/Primitives.h"

namespace burolink {

namespace {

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

int slotCount() { return static_cast<int>(formFields().size()); }
const CustomerField& slotAt(int slot) { return formFields()[static_cast<std::size_t>(slot - 1)]; }

int previousSlot(int slot) { return slot == 1 ? slotCount() : slot - 1; }
int nextSlot(int slot) { return slot == slotCount() ? 1 : slot + 1; }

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
  for (const CustomerField& field : formFields()) {
    moveCursor(app, field.row, field.column);
    print(app, fieldShown(record, field));
  }
}

FormEnd runCustomerForm(App& app, CustomerRecord& record, int& exitKey) {
  FormEnd end = FormEnd::taken;
  drawCustomerForm(app);
  showCustomerValues(app, record);
  int slot = 1;
  bool finished = false;
  while (!finished) {
    const CustomerField& current = slotAt(slot);
    moveCursor(app, current.row, current.column);
    std::string edited = fieldEditText(record, current);
    exitKey = editFieldFiltered(app, edited, current.picture);
    switch (exitKey) {
      case keycode::escape:
        end = FormEnd::aborted;
        finished = true;
        break;
      case scancode::up:
      case scancode::pageUp:
        storeField(record, current, edited);
        slot = previousSlot(slot);
        break;
      case scancode::down:
      case scancode::pageDown:
      case keycode::enter:
      case keycode::tab:
        storeField(record, current, edited);
        slot = nextSlot(slot);
        break;
      case scancode::f5:
      case scancode::f10:
        storeField(record, current, edited);
        finished = true;
        break;
      default:
        storeField(record, current, edited);
        break;
    }
    if (app.vars.programEnded && !finished) {
      end = FormEnd::aborted;
      exitKey = keycode::escape;
      finished = true;
    }
    showCustomerValues(app, record);
  }
  return end;
}

}  // namespace burolink
