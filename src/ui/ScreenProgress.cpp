#include "ui/ScreenProgress.h"

#include "ui/App.h"
#include "ui/Primitives.h"

namespace burolink {

namespace {
constexpr int figuresRow = 14;
}

void ScreenProgress::callBegins(const std::string& title) { showAbortBox(app_, title); }

void ScreenProgress::message(const std::string& text) { showProgress(app_, text); }

void ScreenProgress::detail(const std::string& text) { showProgressDetail(app_, text); }

void ScreenProgress::driverDetail(const std::string& text) { showFailureDetail(app_, text); }

// The screen says nothing of it; the journal's listener notes it.
void ScreenProgress::outcome(const std::string&) {}

// Red on the progress row from its own column, the detail in a box of its
// own, and a key awaited as the window's last row says.
void ScreenProgress::failure(const std::string& text, const LineFailure& failure) {
  showAnyKeyLine(app_);
  showProgressFailure(app_, 25, text);
  printLine(app_, "");  // the cursor to the start of the next row
  if (!failure.detail.empty()) showFailureDetail(app_, failure.detail);
  waitKey(app_);
}

void ScreenProgress::figures(const std::string& text) {
  moveCursor(app_, figuresRow, 11);
  setColour(app_, 0, 7);
  print(app_, repeatChar(progressWidth, ' '));
  printAt(app_, figuresRow, 33 - static_cast<int>(text.size()) / 2, text);
  // A busy line keeps the loop from its wait, where the screen goes out.
  app_.io.terminal.present(app_.io.screen);
}

// The echo starts on the progress row, in its colours.
void ScreenProgress::echoBegins() {
  moveCursor(app_, 13, 11);
  setColour(app_, 4, 7);
}

void ScreenProgress::echo(const std::string& text) { print(app_, text); }

// A key other than ESC is thereby discarded.
OperatorInput ScreenProgress::operatorInput() {
  Key key;
  if (!app_.io.keyboard.readKey(key)) return OperatorInput::none;
  return !key.extended() && key.code == keycode::escape ? OperatorInput::stop : OperatorInput::other;
}

bool ScreenProgress::inputWaiting() { return app_.io.keyboard.keyWaiting(); }

}  // namespace burolink
