#pragma once
// The context every screen receives: the platform and the program-wide
// variables. No hidden globals, so a test can build a fresh program.
#include "call/CallBinding.h"
#include "call/CallContext.h"
#include "platform/Platform.h"
#include "ui/ProgramState.h"
#include "ui/ScreenProgress.h"

namespace burolink {

struct App {
  Platform& io;
  ProgramState vars;
  // Bound where the program is put together (the entry, the test platform),
  // so the screens need not know the bureau calls; a test may put doubles here.
  BureauCalls calls;
  // The screen's side of a call: its boxes and rows, ESC from the keyboard.
  ScreenProgress screenProgress{*this};

  explicit App(Platform& platform) : io(platform) {}
  App(const App&) = delete;
  App& operator=(const App&) = delete;
};

// The options of the run as a call reads them, as they stand now.
inline CallOptions callOptionsOf(const ProgramState& vars) {
  return {vars.debugMode, vars.captureToFile, vars.organisationName, vars.versionText};
}

// What the full screen's calls use: its devices, its boxes, its options.
inline CallContext screenCallContext(App& app) {
  return CallContext(callDevicesOf(app.io), app.screenProgress, callOptionsOf(app.vars), app.vars.programEnded);
}

}  // namespace burolink
