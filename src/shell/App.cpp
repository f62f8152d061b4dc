/*
 * Gives each new App the three real bureau calls, in BureauCalls order.
 */
#include "shell/App.h"

#include "bureau/BureauCalls.h"

namespace burolink {

App::App(Platform& platform)
    : io(platform), calls{runEquifaxCall, runTransUnionCall, runTrwCall} {}

}  // namespace burolink
