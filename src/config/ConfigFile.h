#pragma once
#include <cstddef>
#include <string>

#include "config/ConfigRecord.h"
#include "system/Files.h"

namespace burolink {

struct App;

bool fileExists(App& app, const std::string& name);
// The one reader of "BUROLINK.cfg" in `folder`: a short file gives zero
// bytes for the rest, a long one its first 624 bytes; `got` is how many the
// file gave. 0, or errno with the record all zero.
int readConfigFile(const std::string& folder, ConfigRecord& record, std::size_t& got);
// Reads "BUROLINK.cfg" into the record: a short file gives zero bytes for the
// rest, a long one its first 624 bytes. A file that cannot be read is
// reported in a box and taken as empty.
void loadConfig(App& app, ConfigRecord& record);
// The same, keeping what the file was when it was read, for the save.
void loadConfig(App& app, ConfigRecord& record, files::FileStamp& loaded);
void setDefaultConfig(ConfigRecord& record);
// How the save question ended: saved; declined (an answer other than Y);
// left with ESC or the save failed; or reloaded, the operator took the file
// as it now is instead of saving (the record holds it, and `loaded` says so).
enum class ConfigSave { saved, declined, left, reloaded };
// The save writes only over the file as `loaded` found it
// (and then keeps what it wrote there); a file changed since is not
// written: a box names who changed it and when, and asks whether to reload
// it (F1) or to write over it (F2).
ConfigSave saveConfigDialog(App& app, ConfigRecord& record, files::FileStamp& loaded);
// For a record not loaded from the file (the first run's): saved where no
// file is yet, the box again if one has appeared meanwhile.
ConfigSave saveConfigDialog(App& app, ConfigRecord& record);
// Writes the record over "BUROLINK.cfg" without ever leaving a torn file.
int writeConfigFile(App& app, const ConfigRecord& record);  // 0 or errno

}  // namespace burolink
