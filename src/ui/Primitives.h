#pragma once
// The small set of operations every screen is drawn with, and the waits.
#include <string>

#include "platform/Key.h"
#include "call/CallProgress.h"
#include "text/TextHelpers.h"
#include "ui/ScreenWaits.h"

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
// A failure told in full (a device path does not fit the progress row): a
// box of its own from row `top` (under the progress window by default),
// as many rows of its width as the text needs down to the screen's last
// box row. A path too long for them loses its middle, never the reason or
// the fix after it.
constexpr int failureDetailWidth = 72;
constexpr int failureDetailTop = 19;
void showFailureDetail(App& app, const std::string& detail, int top = failureDetailTop);
// The first column from which a text of `length` starting at `column` ends
// by `last`; never before `first`.
int fittedColumn(int column, int length, int first, int last);
// A failure on the progress row at its own column (red on grey): the row
// cleared inside the frame first, the text moved left when it would run past
// the frame.
void showProgressFailure(App& app, int column, const std::string& message);
// The progress window waits for any key now: its last row says so in place
// of "Press ESC to Abort".
void showAnyKeyLine(App& app);

}  // namespace burolink
