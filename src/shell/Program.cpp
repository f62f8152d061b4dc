#include "shell/Program.h"
// Placeholder bodies.
int runProgram(App&, const std::string&) { return 0; }
bool startUp(App&, const std::string&) { return true; }
int splitCommandLine(const std::string&, std::vector<std::string>& words) { words.clear(); return 0; }
int detectMonochrome(App&) { return -2; }
void runMainMenu(App&) {}
void showClosingScreen(App&) {}
