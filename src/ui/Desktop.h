#pragma once

namespace burolink {

struct App;

void drawStatusScreen(App& app, int background);
void showGreeting(App& app);
void showUserAborted(App& app);
// The last screen; it marks the program as ended, so every loop unwinds.
void showClosingScreen(App& app);

}  // namespace burolink
