/*
 * Builds the text that lists each setting with its value in force and its source. settingsReport
 * resolves each name, inForce turns the raw value into what the program would use, and origin
 * names where it came from. The lines are collected first, because the column width depends on all
 * of them.
 */
#include "shell/SettingsCommand.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "system/Files.h"
#include "terminal/KeyDecoder.h"
#include "printer/LinuxPrinter.h"
#include "serial/SerialSettings.h"
#include "system/Settings.h"

namespace burolink {

namespace {

struct Line {
  std::string assignment;  // NAME=value in force
  std::string from;
};

// The source of a setting that came from no file.
const char* plainOrigin(SettingSource source) {
  return source == SettingSource::environment ? "environment" : "default";
}

std::string origin(const SettingValue& value) {
  if (value.source == SettingSource::loginFile || value.source == SettingSource::machineFile)
    return value.file + ", line " + std::to_string(value.line);
  return plainOrigin(value.source);
}

// What the program makes of a setting's value; `note` says what is not plain.
std::string inForce(const std::string& name, const SettingValue& given, const std::string& directoryOption,
                    std::string& note) {
  const SerialSettings serial = serialSettingsFromEnvironment();
  for (int port = 1; port <= 4; ++port) {
    // The first four setting names must be the ports in order: port 1 is compared with index 0 and
    // port 4 with index 3.
    if (name == settingNames()[static_cast<std::size_t>(port - 1)]) return portSetting(serial, port);
  }
  if (name == "BUROLINK_LPT1") return printerTargetFromEnvironment();
  if (name == "BUROLINK_DIR") {
    // The --dir option wins over the setting, and with neither the current folder is used.
    std::string asked = !directoryOption.empty() ? directoryOption : given.value.empty() ? "." : given.value;
    std::string folder;
    int error = files::resolveFolder(asked, folder);
    if (error == 0) return folder;
    note = "cannot be used: " + files::errorText(error);
    // The folder is still shown as asked for, with the reason it fails in the note.
    return asked;
  }
  if (name == "ESCDELAY") {
    std::string delay = std::to_string(escapeDelayFromSetting(given.value.c_str()));
    // The number in use is compared as text with what was given; a difference means the given
    // value was not taken as it stands.
    if (!given.value.empty() && delay != given.value) note = "'" + given.value + "' is no delay, so the default";
    return delay;
  }
  if (name == "NO_COLOR") note = given.value.empty() ? "colours" : "no colours";
  return given.value;
}

std::string fileState(const std::string& path) {
  if (path.empty()) return "(no home folder)";
  struct stat info {};
  // A path that stat cannot reach for whatever reason is shown as "(none)".
  return ::stat(path.c_str(), &info) == 0 ? path : path + " (none)";
}

}  // namespace

std::string settingsReport(const std::string& directoryOption) {
  const SettingsFiles files = standardSettingsFiles();
  std::string report = "Settings files (the environment wins over both, the login's over the machine's):\n";
  report += "  login:   " + fileState(files.login) + "\n";
  report += "  machine: " + fileState(files.machine) + "\n\n";

  std::vector<Line> lines;
  std::size_t width = 0;
  for (const char* name : settingNames()) {
    SettingValue given = resolveSetting(settingsFilesInUse(), name, std::getenv(name));
    std::string note;
    std::string value = inForce(name, given, directoryOption, note);
    // inForce has used --dir for this one name, so the source must say the same.
    std::string from = std::string(name) == "BUROLINK_DIR" && !directoryOption.empty() ? "--dir" : origin(given);
    if (!note.empty()) from += " (" + note + ")";
    lines.push_back(Line{std::string(name) + "=" + value, from});
    width = std::max(width, lines.back().assignment.size());
  }
  // Columns as long as they stay within 80; a long path keeps its line readable.
  const std::size_t column = std::min<std::size_t>(width, 40);
  for (const Line& line : lines) {
    std::string padded = line.assignment;
    // Shorter assignments are filled up to the column, at most 40. One of 60 characters is neither
    // cut nor filled, and its source follows after two spaces.
    if (padded.size() < column) padded.resize(column, ' ');
    report += padded + "  " + line.from + "\n";
  }
  return report;
}

}  // namespace burolink
