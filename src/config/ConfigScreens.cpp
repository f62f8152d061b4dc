#include "config/ConfigScreens.h"
// Placeholder bodies.
void configMenu(App&) {}
void editHardware(App&, ConfigRecord&) {}
void drawHardwareScreen(App&) {}
void showHardwareValues(App&, const ConfigRecord&) {}
void editBureauData(App&, ConfigRecord&) {}
void drawBureauScreen(App&) {}
void showBureauValues(App&, const ConfigRecord&) {}
