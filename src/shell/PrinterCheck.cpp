#include "shell/PrinterCheck.h"

#include <string>

#include "platform/Platform.h"
#include "ui/App.h"
#include "ui/Desktop.h"
#include "ui/Primitives.h"
#include "text/TextHelpers.h"

namespace burolink {

namespace {

// The number-to-text form without its trailing blank: " 57".
std::string numberOnScreen(int value) {
  std::string text = numberText(value);
  return text.substr(0, text.size() - 1);
}

struct FaultLines {
  std::string first;
  std::string second;
  std::string third;
};

FaultLines faultLines(int errorNumber) {
  const std::string pressAnyKey = "Then Press Any Key To Continue";
  switch (errorNumber) {
    case printererror::timeout:
    case printererror::deviceFault:
      return {"Printer Is Not Responding", "Check To See That It Is online", pressAnyKey};
    case printererror::outOfPaper:
      return {"Printer Is Out Of Paper", "  Please Load The Printer", pressAnyKey};
    // Not a printer that is off line: no switch on the printer helps.
    case printererror::commandNotFound:
      return {"Printer Command Not Found", "Check BUROLINK_LPT1 And The PATH", pressAnyKey};
    default:
      return {"Unknown ERROR #" + numberOnScreen(errorNumber), "Write down the error number",
              pressAnyKey};
  }
}

void showGoingOnWithoutPrinter(App& app) {
  setColour(app, 0, 7);
  drawBox(app, 5, 5, 10, 75);
  setColour(app, 4, 7);
  printAt(app, 7, 10, "You May Continue But The Program Will Not Work Correctly");
  printAt(app, 8, 26, "Press Any Key To Continue");
  waitKey(app);
  setColour(app, 0, 7);
}

// Under the fault box, which printer failed and why.
constexpr int detailTop = 13;

}  // namespace

bool checkPrinter(App& app) {
  // Each key but ESC in the fault box tries the printer again.
  for (;;) {
    int errorNumber = app.io.printer.check();
    if (errorNumber == printererror::none) {
      drawStatusScreen(app, 1);
      return true;
    }
    if (printerErrorDialog(app, errorNumber) == PrinterChoice::goOnWithout) return false;
    if (app.vars.programEnded) return false;
    // The boxes are gone before the printer is tried again.
    drawStatusScreen(app, 1);
  }
}

PrinterChoice printerErrorDialog(App& app, int errorNumber) {
  FaultLines lines = faultLines(errorNumber);
  setColour(app, 0, 7);
  drawBox(app, 5, 5, 11, 75);
  setColour(app, 4, 7);
  printAt(app, 6, 26, lines.first);
  printAt(app, 8, 24, lines.second);
  printAt(app, 9, 24, lines.third);
  printAt(app, 10, 16, "Or Press Esc Twice To Continue Without Printer");
  setColour(app, 0, 7);
  showFailureDetail(app, printerFailureText(app.io.printer, errorNumber), detailTop);
  if (waitKey(app) != keycode::escape) return PrinterChoice::tryAgain;
  showGoingOnWithoutPrinter(app);
  return PrinterChoice::goOnWithout;
}

}  // namespace burolink
