/*
 * Reads settings files into a table with one slot per known name, then answers lookups from the
 * environment first and that table second. The slot number is the name's position in
 * settingNames(), so the parser, resolveSetting() and setting() share one index.
 * loadStandardSettings() parses into a local table and hands it to the process-wide one only when
 * both files were accepted. Until a table has been installed, lookups find it empty and only the
 * environment answers.
 */
#include "system/Settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "system/FileDescriptor.h"

namespace burolink {

namespace {

// Far beyond any real settings file; what is larger is not one.
constexpr off_t largestFile = 64 * 1024;

SettingsFromFiles& processSettings() {
  static SettingsFromFiles settings;
  return settings;
}

// An unknown name gives names.size(), one past the last slot, so callers must compare the result
// before indexing.
std::size_t indexOf(const std::string& name) {
  const auto& names = settingNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (name == names[i]) return i;
  }
  return names.size();
}

std::string knownNames() {
  std::string list;
  for (const char* name : settingNames()) list += std::string(list.empty() ? "" : ", ") + name;
  return list;
}

std::string trimmed(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  // For "  ab " first is 2 and the last kept position is 3, so 3 - 2 + 1 = 2 characters remain.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A value wholly in double or single quotes, as a shell profile writes it,
// is taken without them.
std::string unquoted(const std::string& value) {
  // The size check keeps a lone quote from counting as both ends; "a' with unlike quotes stays as
  // written.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// The file's text; 0, ENOENT for none, another errno, or -1 with `problem` set.
int readWhole(const std::string& path, std::string& text, std::string& problem) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO. The checks below
  // use the open descriptor, so they judge the same file that is then read.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.isOpen()) return errno;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) {
    problem = path + ": not a regular file";
    return -1;
  }
  if ((info.st_uid != 0 && info.st_uid != ::geteuid()) || (info.st_mode & S_IWOTH)) {
    problem = path + ": refused, as a login other than its owner or root could change it "
                     "(make it owned by root or by you, and not writable by others)";
    return -1;
  }
  if (info.st_size > largestFile) {
    problem = path + ": too large to be a settings file";
    return -1;
  }
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    // Checked again while reading, since the file can grow after fstat.
    if (text.size() > static_cast<std::size_t>(largestFile)) {
      problem = path + ": too large to be a settings file";
      return -1;
    }
  }
  return 0;
}

bool readOneFile(const std::string& path, SettingSource source, SettingsFromFiles& read,
                 std::string& problem) {
  if (path.empty()) return true;
  std::string text;
  int error = readWhole(path, text, problem);
  // ENOTDIR means a parent in the path is not a folder, so the file cannot exist either.
  if (error == ENOENT || error == ENOTDIR) return true;
  if (error == -1) return false;
  if (error != 0) {
    problem = path + ": " + std::strerror(error);
    return false;
  }
  int lineNumber = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // A last line without a newline ends at text.size(), so start passes the end and the loop
    // stops after it.
    start = end + 1;
    ++lineNumber;
    // Removed first because trimmed() strips only spaces and tabs.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = trimmed(line);
    // A # counts only at the start of a line; after a value it belongs to the value.
    if (line.empty() || line[0] == '#') continue;
    std::string where = path + ":" + std::to_string(lineNumber) + ": ";
    std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
      problem = where + "not a NAME=value line";
      return false;
    }
    std::string name = trimmed(line.substr(0, equals));
    std::size_t index = indexOf(name);
    if (index == settingNames().size()) {
      problem = where + "unknown setting '" + name + "' (the settings are " + knownNames() + ")";
      return false;
    }
    // Only the first = splits, so BUROLINK_LPT1=a=b stores a=b in slot 4. A later line for the
    // same name replaces the whole entry, even with an empty value.
    read.values[index] = SettingValue{unquoted(trimmed(line.substr(equals + 1))), source, path, lineNumber};
  }
  return true;
}

}  // namespace

const std::vector<const char*>& settingNames() {
  static const std::vector<const char*> names = {
      "BUROLINK_COM1", "BUROLINK_COM2", "BUROLINK_COM3",         "BUROLINK_COM4", "BUROLINK_LPT1",
      "BUROLINK_DIR",  "BUROLINK_ORGANISATION", "ESCDELAY", "NO_COLOR"};
  return names;
}

std::string loginSettingsPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return std::string(config) + "/burolink/burolink.conf";
  std::string home;
  const char* homeSetting = std::getenv("HOME");
  if (homeSetting && *homeSetting) {
    home = homeSetting;
  } else {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
      home = found->pw_dir;
  }
  if (home.empty()) return {};
  return home + "/.config/burolink/burolink.conf";
}

SettingsFiles standardSettingsFiles() {
  SettingsFiles files;
  files.login = loginSettingsPath();
  return files;
}

bool readSettingsFiles(const SettingsFiles& files, SettingsFromFiles& read, std::string& problem) {
  // Clears earlier results and sizes the table, which readOneFile() indexes without growing it.
  // The machine's file must come first, as the login's entries overwrite its own.
  read.values.assign(settingNames().size(), SettingValue{});
  return readOneFile(files.machine, SettingSource::machineFile, read, problem) &&
         readOneFile(files.login, SettingSource::loginFile, read, problem);
}

SettingValue resolveSetting(const SettingsFromFiles& read, const std::string& name,
                            const char* environmentValue) {
  if (environmentValue && *environmentValue) return SettingValue{environmentValue, SettingSource::environment, "", 0};
  std::size_t index = indexOf(name);
  // An empty value counts as unset, so NAME= in the login's file also cancels the machine's value.
  if (index < read.values.size() && !read.values[index].value.empty()) return read.values[index];
  return SettingValue{};
}

void useSettingsFiles(SettingsFromFiles read) { processSettings() = std::move(read); }

bool loadStandardSettings(std::string& problem) {
  SettingsFromFiles read;
  if (!readSettingsFiles(standardSettingsFiles(), read, problem)) return false;
  useSettingsFiles(std::move(read));
  return true;
}

const SettingsFromFiles& settingsFilesInUse() { return processSettings(); }

// A value from the files is returned as a pointer into the process-wide table, so it is valid only
// until useSettingsFiles() replaces that table.
const char* setting(const char* name) {
  const char* environmentValue = std::getenv(name);
  if (environmentValue && *environmentValue) return environmentValue;
  std::size_t index = indexOf(name);
  const SettingsFromFiles& read = processSettings();
  if (index < read.values.size() && !read.values[index].value.empty()) return read.values[index].value.c_str();
  return nullptr;
}

}  // namespace burolink
