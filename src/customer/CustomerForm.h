#pragma once
#include "customer/CustomerRecord.h"

namespace burolink {

struct App;

void drawCustomerForm(App& app);
void showCustomerValues(App& app, const CustomerRecord& record);
// How the form was left: aborted on ESC (or the program's end), else taken;
// the exit key (27, 63 or 68) says which key left it.
enum class FormEnd { taken, aborted };
FormEnd runCustomerForm(App& app, CustomerRecord& record, int& exitKey);

}  // namespace burolink
