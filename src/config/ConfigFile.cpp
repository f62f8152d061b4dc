#include "config/ConfigFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "system/Files.h"
#include "ui/App.h"
#include "ui/FieldEditor.h"
#include "ui/Menus.h"
#include "ui/Primitives.h"
#include "text/TextHelpers.h"
#include "text/TextField.h"

namespace burolink {

namespace {

constexpr std::size_t recordSize = sizeof(ConfigRecord);

std::string reasonText(int error) { return files::errorText(error); }

// The path in rows of the box's width, as many as the screen holds below
// `top`; when even they cannot hold it, its end, marked with "...".
std::vector<std::string> pathRows(std::string path, std::size_t room, int top) {
  const std::size_t most = static_cast<std::size_t>(std::max(1, Screen::rows - 1 - 3 - top));
  path = tailFitted(path, most * room);
  std::vector<std::string> rows;
  for (std::size_t at = 0; at < path.size(); at += room) rows.push_back(path.substr(at, room));
  return rows;
}

// A file problem the user must see before going on: a box with the message,
// the whole path of the file in the way under it (over several rows when it
// is long) and "Press any key". The owner of the screen redraws it afterwards.
void showFileProblem(App& app, int top, const std::string& message, const std::string& path) {
  int savedForeground = app.io.screen.foreground();
  int savedBackground = app.io.screen.background();
  constexpr int left = 8, right = 72;
  constexpr int interior = right - left - 1;
  constexpr std::size_t room = interior - 2;
  std::string text = message.substr(0, room);
  std::vector<std::string> rows = pathRows(path, room, top);
  const int height = static_cast<int>(rows.size());
  setColour(app, 0, 7);
  drawBox(app, top, left, top + 3 + height, right);
  setColour(app, 4, 7);
  printAt(app, top + 1, left + 1 + (interior - static_cast<int>(text.size())) / 2, text);
  setColour(app, 0, 7);
  for (int i = 0; i < height; ++i) {
    const std::string& row = rows[static_cast<std::size_t>(i)];
    printAt(app, top + 2 + i, left + 1 + (interior - static_cast<int>(row.size())) / 2, row);
  }
  printAt(app, top + 2 + height, 34, "Press any key");
  hideCursor(app);
  waitKey(app);
  setColour(app, savedForeground, savedBackground);
}

std::string configPath(App& app) { return files::pathIn(app.io.directory, configFileName); }

void zeroRecord(ConfigRecord& record) { std::memset(&record, 0, recordSize); }

}  // namespace

bool fileExists(App& app, const std::string& name) { return files::exists(app.io.directory, name); }

int readConfigFile(const std::string& folder, ConfigRecord& record, std::size_t& got) {
  zeroRecord(record);
  got = 0;
  int error =
      files::readPrefix(folder, configFileName, reinterpret_cast<char*>(&record), recordSize, got);
  if (error != 0) zeroRecord(record);  // a short file leaves the rest zero
  return error;
}

void loadConfig(App& app, ConfigRecord& record) {
  files::FileStamp loaded;
  loadConfig(app, record, loaded);
}

void loadConfig(App& app, ConfigRecord& record, files::FileStamp& loaded) {
  // Taken before the read: a save in between makes the file look changed,
  // never the other way round.
  loaded = files::stampOf(app.io.directory, configFileName);
  std::size_t got = 0;
  int error = readConfigFile(app.io.directory, record, got);
  if (error == 0) return;
  // A missing file is an empty configuration, as a first load would have
  // created it; it is not created here.
  if (error == ENOENT) return;
  showFileProblem(app, 10, std::string("Cannot read ") + configFileName + ": " + reasonText(error),
                  configPath(app));
}

void setDefaultConfig(ConfigRecord& record) {
  zeroRecord(record);
  record.comPort = 2;
  record.irq = 0;
  assignText(record.dialString, "ATDT");
  assignText(record.modemResetString, "ATZ");
  record.postScriptPrinter = fileFlag(false);
  record.fieldEndBeep = fileFlag(true);
  record.trw.modemSpeed = 1200;
  assignText(record.trw.modemInitString, "ATV1X4M1F4%C0\\N0");
  record.transUnion.modemSpeed = 2400;
  assignText(record.transUnion.modemInitString, "ATV1X4M1F5%C0\\N0");
  record.equifax.modemSpeed = 2400;
  assignText(record.equifax.modemInitString, "ATV1X4M1F5%C0\\N0");
  // Numbers of the fictional 555-01xx range: a default never rings a real line.
  assignText(record.equifax.phoneNumber, "1-800-555-0101");
  assignText(record.transUnion.phoneNumber, "1-800-555-0102");
  assignText(record.trw.phoneNumber, "1-800-555-0103");
}

int writeConfigFile(App& app, const ConfigRecord& record) {
  return files::replaceAtomically(app.io.directory, configFileName,
                                  reinterpret_cast<const char*>(&record), recordSize);
}

namespace {

void sayOnAnswerLine(App& app, const std::string& text) {
  printAt(app, 15, 26, std::string(18, ' '));
  printAt(app, 15, 26, text);
}

// The old file stays as it was; the user is told, and nothing claims success.
ConfigSave reportSaveFailure(App& app, int error, const std::string& inTheWay) {
  setColour(app, 4, 7);
  sayOnAnswerLine(app, "   Save FAILED!");
  setColour(app, 0, 7);
  showFileProblem(app, 18, std::string("Cannot write ") + configFileName + ": " + reasonText(error),
                  inTheWay.empty() ? configPath(app) : inTheWay);
  return ConfigSave::left;
}

enum class ChangedChoice { reload, overwrite, leave };

// Another save (or an editor) got there first: who and when, and what now.
// Under the save question, which stays in view.
ChangedChoice askAboutChange(App& app, const files::FileStamp& found) {
  constexpr int top = 17, left = 14, right = 66;
  constexpr int interior = right - left - 1;
  auto centred = [&](int row, const std::string& text) {
    printAt(app, row, left + 1 + (interior - static_cast<int>(text.size())) / 2, text);
  };
  std::string who = found.present ? "by " + files::ownerNameOf(found) + " on " + files::modifiedDateOf(found) +
                                        " at " + files::modifiedTimeOf(found)
                                  : "it was removed";
  setColour(app, 0, 7);
  drawBox(app, top, left, top + 5, right);
  setColour(app, 4, 7);
  centred(top + 1, "BUROLINK.CFG WAS CHANGED");
  setColour(app, 0, 7);
  centred(top + 2, who.substr(0, interior - 2));
  centred(top + 3, "since this screen loaded it");
  centred(top + 4, "F1 = RELOAD   F2 = OVERWRITE   ESC = DO NOT SAVE");
  hideCursor(app);
  const int accepted[] = {scancode::f1, scancode::f2};
  int key = waitForChoice(app, accepted, 2);
  if (key == scancode::f1) return ChangedChoice::reload;
  if (key == scancode::f2) return ChangedChoice::overwrite;
  return ChangedChoice::leave;
}

// Writes the record over the file as `loaded` found it; a file changed
// since is the operator's to decide.
ConfigSave saveOverLoaded(App& app, ConfigRecord& record, files::FileStamp& loaded) {
  files::Replacement replacement;
  replacement.checkExpected = true;
  replacement.expected = loaded;
  while (!app.vars.programEnded) {
    int error = files::replaceChecked(app.io.directory, configFileName, reinterpret_cast<const char*>(&record),
                                      recordSize, replacement);
    if (error == 0) {
      loaded = replacement.expected;
      return ConfigSave::saved;
    }
    if (error != files::changedOnDisk) return reportSaveFailure(app, error, replacement.inTheWay);
    ChangedChoice choice = askAboutChange(app, replacement.found);
    setColour(app, 0, 7);
    if (choice == ChangedChoice::reload) {
      loadConfig(app, record, loaded);
      sayOnAnswerLine(app, "  Data Reloaded");
      pauseFor(app, 1);
      return ConfigSave::reloaded;
    }
    if (choice == ChangedChoice::leave) {
      sayOnAnswerLine(app, " Data is not saved   ");
      pauseFor(app, 1);
      return ConfigSave::left;
    }
    // Over the file just shown, and only that one: a later change asks again.
    replacement.expected = replacement.found;
  }
  return ConfigSave::left;
}

}  // namespace

ConfigSave saveConfigDialog(App& app, ConfigRecord& record) {
  files::FileStamp none;
  return saveConfigDialog(app, record, none);
}

ConfigSave saveConfigDialog(App& app, ConfigRecord& record, files::FileStamp& loaded) {
  setColour(app, 0, 7);
  drawBox(app, 14, 25, 16, 45);
  printAt(app, 15, 28, "Save CFG File?");
  std::string answer = "N";
  while (!app.vars.programEnded) {
    std::string edited = answer;
    moveCursor(app, 15, 43);
    int key = editFieldFiltered(app, edited, "*");
    if (key == keycode::escape) {
      sayOnAnswerLine(app, " Data is not saved   ");
      pauseFor(app, 1);
      return ConfigSave::left;
    }
    if (key != keycode::enter) continue;  // the answer is asked again as it was
    if (edited != "Y") {
      printAt(app, 15, 26, " Data is not saved ");
      pauseFor(app, 1);
      return ConfigSave::declined;
    }
    ConfigSave result = saveOverLoaded(app, record, loaded);
    if (result != ConfigSave::saved) return result;
    sayOnAnswerLine(app, "    Data Saved!");
    pauseFor(app, 1);
    return ConfigSave::saved;
  }
  return ConfigSave::left;
}

}  // namespace burolink
