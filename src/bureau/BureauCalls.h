/*
 * Declares the three bureau calls with one common signature and bundles them for the App.
 * bureauCalls() fills its result by position, so a swapped pair would still compile but dial the
 * wrong bureau.
 */
#pragma once
#include "inquiry/ReportType.h"
#include "ui/App.h"

namespace burolink {

void runEquifaxCall(App& app, const ConfigRecord& config, const CustomerRecord& customer,
                    ReportType reportType);
void runTransUnionCall(App& app, const ConfigRecord& config, const CustomerRecord& customer,
                       ReportType reportType);
void runTrwCall(App& app, const ConfigRecord& config, const CustomerRecord& customer,
                ReportType reportType);

// The three real calls, for the program's App.
inline BureauCalls bureauCalls() { return {runEquifaxCall, runTransUnionCall, runTrwCall}; }

}  // namespace burolink
