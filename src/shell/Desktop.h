/*
 * Declares three screen procedures; App is passed by reference, so a forward declaration is
 * enough.
 */
#pragma once

namespace burolink {

struct App;

void drawStatusScreen(App& app, int background);
void showGreeting(App& app);
void showUserAborted(App& app);

}  // namespace burolink
