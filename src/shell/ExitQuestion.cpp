/*
 * Asks in a box whether to end the program, with N already in the field, and turns the leaving key
 * and the text into an ExitAnswer.
 */
#include "shell/ExitQuestion.h"

#include <string>

#include "ui/App.h"
#include "ui/FieldEditor.h"
#include "ui/Primitives.h"

namespace burolink {

ExitAnswer confirmExit(App& app) {
  setColour(app, 0, 7);
  drawBox(app, 12, 28, 14, 49);
  moveCursor(app, 13, 31);
  printLine(app, "Exit BUROLINK?");
  std::string answer = "N";
  moveCursor(app, 13, 46);
  int exitKey = editFieldFiltered(app, answer, "*");
  // The key is judged before the text, so a typed Y counts only with Enter (13).
  if (exitKey != 13) return ExitAnswer::otherKey;
  return answer == "Y" ? ExitAnswer::end : ExitAnswer::stay;
}

}  // namespace burolink
