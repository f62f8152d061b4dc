#include "shell/ExitQuestion.h"
// Placeholder body.
int confirmExit(App&) { return 1; }
