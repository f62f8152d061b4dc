#pragma once

namespace burolink {

struct App;
struct ConfigRecord;
enum class ConfigSave;

// The save question's answer; declined ends the program through the closing
// screen and is returned so the caller can unwind.
ConfigSave runFirstTimeSetup(App& app, ConfigRecord& config);
double getDosMajorVersion();

}  // namespace burolink
