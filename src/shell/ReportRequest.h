#pragma once
#include <optional>

#include "inquiry/ReportType.h"
#include "request/BureauRun.h"

namespace burolink {

struct App;
struct ConfigView;
struct CustomerRecord;

void requestReport(App& app, CustomerRecord& customer);
bool askInitials(App& app, CustomerRecord& customer);  // false on ESC
std::optional<ReportType> chooseReportType(App& app);  // none for ESC
std::optional<BureauChoice> chooseBureau(App& app, const ConfigView& config);  // none for ESC
void clearCustomer(CustomerRecord& customer);

}  // namespace burolink
