#pragma once
// The context every procedure receives: the platform and the program-wide
// variables. No hidden globals, so a test can build a fresh program.
#include <functional>

#include "inquiry/ReportType.h"
#include "platform/Platform.h"
#include "shell/ProgramState.h"

namespace burolink {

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
  BureauCalls calls;  // the real calls unless a test puts doubles here

  explicit App(Platform& platform);
};

}  // namespace burolink
