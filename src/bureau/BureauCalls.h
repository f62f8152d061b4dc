#pragma once
#include "inquiry/ReportType.h"

namespace burolink {

struct App;
struct ConfigRecord;
struct CustomerRecord;

void runEquifaxCall(App& app, const ConfigRecord& config, const CustomerRecord& customer,
                    ReportType reportType);
void runTransUnionCall(App& app, const ConfigRecord& config, const CustomerRecord& customer,
                       ReportType reportType);
void runTrwCall(App& app, const ConfigRecord& config, const CustomerRecord& customer,
                ReportType reportType);

}  // namespace burolink
