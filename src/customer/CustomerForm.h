#pragma once
#include "customer/CustomerRecord.h"

namespace burolink {

struct App;

void drawCustomerForm(App& app);
void showCustomerValues(App& app, const CustomerRecord& record);
// Returns the aborted flag (YES on ESC, else NO) and sets the exit key
// (27, 63 or 68).
int runCustomerForm(App& app, CustomerRecord& record, int& exitKey);

}  // namespace burolink
