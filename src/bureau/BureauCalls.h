/*
 * Declares the calls to the three bureaus, which share one signature so that bureauCalls can hand
 * them out together. Its initializer lists them by position, so their order must match the fields
 * of BureauCalls.
 */
#pragma once
#include "inquiry/ReportType.h"
#include "call/CallBinding.h"

namespace burolink {

void runEquifaxCall(CallContext& call, const ConfigView& config, const CustomerRecord& customer,
                    ReportType reportType);
void runTransUnionCall(CallContext& call, const ConfigView& config, const CustomerRecord& customer,
                       ReportType reportType);
void runTrwCall(CallContext& call, const ConfigView& config, const CustomerRecord& customer,
                ReportType reportType);

// The three real calls, for a face to bind.
inline BureauCalls bureauCalls() { return {runEquifaxCall, runTransUnionCall, runTrwCall}; }

}  // namespace burolink
