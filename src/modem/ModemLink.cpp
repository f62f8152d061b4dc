/*
 * Each operation here returns a fixed result at once and leaves its arguments untouched; hangUp
 * does nothing.
 */
#include "modem/ModemLink.h"
// Placeholder bodies.
int findModem(App&) { return 0; }
int initModem(App&, const ConfigRecord&, std::string&, long) { return -2; }
int dialBureau(App&, const std::string&, std::string&, int, const std::string&) { return -2; }
int waitForText(App&, const std::string&, int, const std::string&) { return -2; }
void hangUp(App&) {}
