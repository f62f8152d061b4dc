#pragma once
// The settings of the platform layer and where each one comes from: the
// environment, else the login's settings file, else the machine's. Both files
// hold NAME=value lines with the environment's names; a name the program does
// not know is refused with its file and line, so a typing error never passes
// for a setting that is in force.
#include <string>
#include <vector>

namespace burolink {

enum class SettingSource { none, environment, loginFile, machineFile };

// One setting as the files and the environment give it.
struct SettingValue {
  std::string value;
  SettingSource source = SettingSource::none;
  std::string file;  // the file it was read from
  int line = 0;      // its line in that file
};

struct SettingsFiles {
  std::string machine = "/etc/burolink.conf";
  std::string login;  // empty: no login file
};

// What the files said, one entry for each name of settingNames().
struct SettingsFromFiles {
  std::vector<SettingValue> values;
};

// Every name a settings file may set, in the order --settings shows them:
// BUROLINK_COM1 to BUROLINK_COM4 first.
const std::vector<const char*>& settingNames();

// $XDG_CONFIG_HOME/burolink/burolink.conf when that is an absolute path, as
// the XDG base directory rules have it, else ~/.config/burolink/burolink.conf;
// empty when the login has no home folder.
std::string loginSettingsPath();

// /etc/burolink.conf and loginSettingsPath().
SettingsFiles standardSettingsFiles();

// Reads the login's file over the machine's. A file that is absent counts as
// empty. False with `problem` ("FILE:LINE: ...", or "FILE: reason") for a
// line that is no setting, a name the program does not know, a file that
// cannot be read, or one that another login could have written (a setting
// can name a print command).
bool readSettingsFiles(const SettingsFiles& files, SettingsFromFiles& read, std::string& problem);

// The setting in force: a variable that is set and not empty wins, else the
// files; source none when neither sets it.
SettingValue resolveSetting(const SettingsFromFiles& read, const std::string& name,
                            const char* environmentValue);

// What the program reads: the files read at start are made the process's own
// once, before anything reads a setting.
void useSettingsFiles(SettingsFromFiles read);
// readSettingsFiles on the standard files, then useSettingsFiles.
bool loadStandardSettings(std::string& problem);
const SettingsFromFiles& settingsFilesInUse();

// The value of a setting in force, as std::getenv answers: nullptr when
// neither the environment nor a file sets it.
const char* setting(const char* name);

}  // namespace burolink
