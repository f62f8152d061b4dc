#pragma once
// The context every procedure receives: the platform and the program-wide
// variables. No hidden globals, so a test can build a fresh program.
#include <functional>

#include "platform/Platform.h"
#include "ui/CallProgress.h"
#include "ui/ProgramState.h"
#include "ui/ScreenProgress.h"

namespace burolink {

// Declared only: the report types and the records live on higher floors
// than the app.
enum class ReportType;
struct ConfigRecord;
struct CustomerRecord;

using BureauCall =
    std::function<void(struct App&, const ConfigRecord&, const CustomerRecord&, ReportType)>;

struct BureauCalls {
  BureauCall equifax;
  BureauCall transUnion;
  BureauCall trw;
};

struct App {
  Platform& io;
  ProgramState vars;
  // Bound where the program is put together (the entry, the test platform),
  // so the screens need not know the bureau calls; a test may put doubles here.
  BureauCalls calls;
  // Where the calls report: the screen's boxes, unless a face without a
  // screen (or a listener in front of the face) put itself here.
  ScreenProgress screenProgress{*this};
  CallProgress* progress = &screenProgress;

  explicit App(Platform& platform) : io(platform) {}
  App(const App&) = delete;
  App& operator=(const App&) = delete;
};

}  // namespace burolink
