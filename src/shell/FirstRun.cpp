#include "shell/FirstRun.h"
// Placeholder bodies.
int runFirstTimeSetup(App&, ConfigRecord&) { return 0; }
double getDosMajorVersion() { return 6; }
