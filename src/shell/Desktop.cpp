/*
 * The bodies are empty, so a call here draws nothing.
 */
#include "shell/Desktop.h"
// Placeholder bodies.
void drawStatusScreen(App&, int) {}
void showGreeting(App&) {}
void showUserAborted(App&) {}
