#pragma once
#include <optional>

#include "inquiry/ReportType.h"

namespace burolink {

struct App;
struct ConfigView;
struct CustomerRecord;

void requestReport(App& app, CustomerRecord& customer);
bool askInitials(App& app, CustomerRecord& customer);  // false on ESC
std::optional<ReportType> chooseReportType(App& app);  // none for ESC
int chooseBureau(App& app, const ConfigView& config);  // 59, 60, 61, 68 or 0
void clearCustomer(CustomerRecord& customer);

}  // namespace burolink
