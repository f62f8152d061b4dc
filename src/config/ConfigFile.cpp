#include "config/ConfigFile.h"
// Placeholder bodies.
bool fileExists(App&, const std::string&) { return false; }
void loadConfig(App&, ConfigRecord&) {}
void setDefaultConfig(ConfigRecord&) {}
int saveConfigDialog(App&, ConfigRecord&) { return 0; }
int writeConfigFile(App&, const ConfigRecord&) { return 0; }
