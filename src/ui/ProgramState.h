#pragma once
// The program-wide variables, one instance for the whole run.
#include <string>

#include "Version.h"
#include "call/CallContext.h"
#include "system/Ascii.h"

namespace burolink {

struct ProgramState {
  // The same for the whole run.
  std::string versionText = CallOptions{}.versionText;
  std::string titleLine = programAndVersion;
  std::string formFeedChar = "\f";
  std::string crLf = ascii::crLf;
  std::string dc3Char = std::string(1, ascii::dc3);
  // Start-up sets these; they start with the same values so that a part of
  // the program can be run on its own.
  bool debugMode = false;
  bool monochrome = false;
  int dimColour = 8;
  int brightColour = 15;
  bool captureToFile = false;
  // The command line held "/FILE": every request of the run then captures,
  // whatever the printer setting.
  bool captureByFileWord = false;
  bool beepAtFieldEnd = false;
  std::string organisationName;

  // Field editor state, reset at every edit.
  bool insertMode = false;  // Ins toggles it: typed letters push the rest right
  int editCursor = 1;

  // A failure box reached past the screen's owner's boxes: the owner must
  // draw its whole screen again, and then clears this.
  bool failureBoxShown = false;

  // Set by the closing screen; every loop unwinds to the entry once it is.
  bool programEnded = false;
};

}  // namespace burolink
