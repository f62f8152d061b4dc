#pragma once
// The context every procedure receives: the platform and the program-wide
// variables. No hidden globals, so a test can build a fresh program.
#include <functional>

#include "platform/Platform.h"
#include "ui/ProgramState.h"

namespace burolink {

// Declared only: the report types live on a higher floor than the app.
enum class ReportType;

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

  explicit App(Platform& platform) : io(platform) {}
};

}  // namespace burolink
