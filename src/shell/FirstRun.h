#pragma once

namespace burolink {

struct App;
struct ConfigRecord;

// 1 saved, 0 left with ESC; NO (declined) ends the program through the
// closing screen and is returned so the caller can unwind.
int runFirstTimeSetup(App& app, ConfigRecord& config);
double getDosMajorVersion();

}  // namespace burolink
