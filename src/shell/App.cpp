#include "shell/App.h"

#include "bureau/BureauCalls.h"

App::App(Platform& platform)
    : io(platform), calls{runEquifaxCall, runTransUnionCall, runTrwCall} {}
