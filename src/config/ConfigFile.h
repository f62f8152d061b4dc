#pragma once
#include <string>

#include "config/ConfigRecord.h"

namespace burolink {

struct App;

bool fileExists(App& app, const std::string& name);
// Reads "BUROLINK.cfg" into the record: a short file gives zero bytes for the
// rest, a long one its first 624 bytes. A file that cannot be read is
// reported in a box and taken as empty.
void loadConfig(App& app, ConfigRecord& record);
void setDefaultConfig(ConfigRecord& record);
// 1 saved, NO not saved (answer not Y), 0 left with ESC or the save failed.
int saveConfigDialog(App& app, ConfigRecord& record);
// Writes the record over "BUROLINK.cfg" without ever leaving a torn file.
int writeConfigFile(App& app, const ConfigRecord& record);  // 0 or errno

}  // namespace burolink
