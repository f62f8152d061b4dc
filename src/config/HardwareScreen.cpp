#include <cstring>
#include <string>

#include "config/ConfigFields.h"
#include "config/ConfigRecord.h"
#include "config/ConfigScreens.h"
#include "ui/App.h"
#include "ui/FieldEditor.h"
#include "ui/Primitives.h"

namespace burolink {

namespace {

// Fields count from 1 because 0 means leaving the screen, so the place table carries a filler
// entry at index 0.
constexpr int hardwareFieldCount = 6;

// showHardwareValues repeats these positions as plain numbers; a field that moves must be changed
// in both places.
struct HardwarePlace {
  int row;
  int column;
  const char* mask;
  bool filtered;  // letters, digits and blanks only
};

// Fields 1 to 6: comPort, dialString, irq, postScriptPrinter, fieldEndBeep,
// modemResetString.
const HardwarePlace hardwarePlaces[hardwareFieldCount + 1] = {
    {0, 0, "", false},
    {6, 19, "4", true},
    {8, 50, "#########################", false},
    {10, 72, "99", true},
    {12, 37, "*", true},
    {14, 50, "*", true},
    {16, 24, "####################", true},
};

std::string flagText(std::int16_t flag) { return flagSet(flag) ? "Y" : "N"; }

std::string padRight(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// The text a field's edit starts from: what the screen shows for it.
std::string hardwareEditText(const ConfigRecord& record, int field) {
  switch (field) {
    case 1: return std::to_string(record.comPort);
    case 2: return editText(record.dialString);
    case 3: return std::to_string(record.irq);
    case 4: return flagText(record.postScriptPrinter);
    case 5: return flagText(record.fieldEndBeep);
    default: return editText(record.modemResetString);
  }
}

std::int16_t flagFor(const std::string& answer) { return fileFlag(answer == "Y"); }

// A value left as it was keeps its bytes (a flag other than yes or no, zero
// text bytes); a changed one is stored in the record's own form.
void storeHardwareField(ConfigRecord& record, int field, const std::string& before,
                        const std::string& edited) {
  if (field == 2 || field == 6) {
    if (field == 2) storeEditedText(record.dialString, before, edited);
    // The filter alone must not rewrite a reset string the user never touched.
    if (field == 6 && edited != keepAlphanumeric(trimField(before))) {
      // An edit equal to the filtered old string never gets here, so the characters the filter
      // drops stay in the record.
      storeEditedText(record.modemResetString, before, edited);
    }
    return;
  }
  // An irq of 123 offered under the two-character mask stays 123 when "12" comes back. A flag of 2
  // was offered as "N", so answering N keeps the 2.
  if (unchangedNumber(before, edited, std::strlen(hardwarePlaces[field].mask))) return;
  switch (field) {
    // The cast to 16 bits relies on the one- and two-character masks keeping the number short.
    case 1: record.comPort = static_cast<std::int16_t>(leadingNumber(edited)); break;
    case 3: record.irq = static_cast<std::int16_t>(leadingNumber(edited)); break;
    case 4: record.postScriptPrinter = flagFor(edited); break;
    case 5: record.fieldEndBeep = flagFor(edited); break;
    default: break;
  }
}

}  // namespace

void drawHardwareScreen(App& app) {
  setColour(app, app.vars.brightColour, 1);
  printAt(app, 2, 35, "ESC To EXIT");
  setColour(app, 1, 7);
  drawBox(app, 3, 3, 17, 77);
  setColour(app, 4, 7);
  printAt(app, 4, 34, "HARDWARE");
  setColour(app, 1, 7);
  // Two joints and 73 line characters make 75 columns, the box's width from column 3 to 77.
  printAt(app, 5, 3, "\xC3" + repeatChar(73, 196) + "\xB4");
  setColour(app, 0, 7);
  printAt(app, 6, 4, "Com Port (1-4):");
  printAt(app, 8, 4, "Dial String (ATDT for Tone or ATDP for Pulse):");
  printAt(app, 10, 4, "IRQ (Do not change this unless you know exactly what you are doing)");
  printAt(app, 12, 4, "Do you use a Postscript Printer?");
  printAt(app, 14, 4, "Do you want a BEEP at the end of Data Fields?");
  printAt(app, 16, 4, "Modem Reset String ");
}

void showHardwareValues(App& app, const ConfigRecord& record) {
  setColour(app, app.vars.brightColour, 0);
  printAt(app, 6, 19, std::to_string(record.comPort));
  printAt(app, 8, 50, shownText(record.dialString));
  // Without the padding, going from 10 to 5 would leave the old second digit on the screen.
  printAt(app, 10, 72, padRight(std::to_string(record.irq), 2));
  printAt(app, 12, 37, flagText(record.postScriptPrinter));
  printAt(app, 14, 50, flagText(record.fieldEndBeep));
  printAt(app, 16, 24, shownText(record.modemResetString));
}

void editHardware(App& app, ConfigRecord& record) {
  drawHardwareScreen(app);
  showHardwareValues(app, record);
  int field = 1;
  while (field != 0 && !app.vars.programEnded) {
    const HardwarePlace& place = hardwarePlaces[field];
    std::string before = hardwareEditText(record, field);
    // The editor changes this copy; the untouched text is needed later to tell whether the user
    // changed anything.
    std::string edited = before;
    moveCursor(app, place.row, place.column);
    int key = place.filtered ? editFieldFiltered(app, edited, place.mask)
                             : editFieldPlain(app, edited, place.mask);
    // Any other key drops the typed text, and fieldAfterKey then leaves on Escape or stays on the
    // same field.
    if (keyStoresValue(key)) storeHardwareField(record, field, before, edited);
    field = fieldAfterKey(field, key, hardwareFieldCount);
    showHardwareValues(app, record);
  }
}

}  // namespace burolink
