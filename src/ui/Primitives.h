#pragma once
// The small set of operations every screen is drawn with, and the waits.
#include <string>

#include "platform/Key.h"
#include "ui/CallProgress.h"
#include "ui/TextHelpers.h"
#include "ui/Waits.h"

namespace burolink {

struct App;

void setColour(App& app, int foreground, int background);
void moveCursor(App& app, int row, int column);
void print(App& app, const std::string& text);                          // at the cursor
void printAt(App& app, int row, int column, const std::string& text);   // move, then print
void printLine(App& app, const std::string& text);                      // text and a line end
void clearScreen(App& app);
void hideCursor(App& app);
void showBlockCursor(App& app);
void beep(App& app);

void drawFrame(App& app, int top, int left, int bottom, int right);
void drawShadow(App& app, int top, int left, int bottom, int right);
void drawBox(App& app, int top, int left, int bottom, int right);

Key readKeyWaiting(App& app);  // polls until a key is there
int waitKey(App& app);         // the key's last character
// Takes one key without waiting; true only when it was ESC.
bool escapePressed(App& app);

void showAbortBox(App& app, const std::string& title);
// The message on the progress row, shown on the terminal at once.
void showProgress(App& app, const std::string& message);
// What explains the message, on the free row under it in black: cut to the
// progress row's width, centred as the message is.
void showProgressDetail(App& app, const std::string& detail);
// A failure told in full (a device path does not fit the progress row): one
// line in a box of its own under the progress window, cut to its width.
constexpr int failureDetailWidth = 72;
void showFailureDetail(App& app, const std::string& detail);

}  // namespace burolink
