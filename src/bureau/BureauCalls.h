#pragma once
#include <string>

namespace burolink {

struct App;
struct ConfigRecord;
struct CustomerRecord;

void runEquifaxCall(App& app, ConfigRecord& config, CustomerRecord& customer, int reportType);
void runTrwCall(App& app, ConfigRecord& config, CustomerRecord& customer, int reportType);
void runTransUnionCall(App& app, ConfigRecord& config, CustomerRecord& customer, int reportType);

}  // namespace burolink
