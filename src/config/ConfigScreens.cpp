#include "config/ConfigScreens.h"

#include "config/ConfigFile.h"
#include "config/ConfigRecord.h"
#include "ui/App.h"
#include "ui/Menus.h"

namespace burolink {

namespace {

MenuDefinition configMenuDefinition() {
  MenuDefinition menu;
  menu.add("Edit Configuration File Menu");
  menu.add("32");
  menu.add("0");
  menu.add(" A) Hardware                     ");
  menu.add(" B) Credit Bureau Data           ");
  menu.add(" X) Exit                         ");
  return menu;
}

}  // namespace

// Works on its own copy of the file's record: only a save makes edits last,
// and only over the file it was loaded from. Reloading a colleague's change
// instead comes back to the menu with it.
void configMenu(App& app) {
  ConfigRecord record{};
  files::FileStamp loaded;
  loadConfig(app, record, loaded);
  MenuDefinition menu = configMenuDefinition();
  while (!app.vars.programEnded) {
    int choice = runMenu(app, menu, 4, 9, 1);
    if (choice == 1) {
      editHardware(app, record);
    } else if (choice == 2) {
      editBureauData(app, record);
    } else {
      if (saveConfigDialog(app, record, loaded) != ConfigSave::reloaded) return;
    }
  }
}

}  // namespace burolink
