#include "customer/CustomerForm.h"
// Placeholder bodies.
void drawCustomerForm(App&) {}
void showCustomerValues(App&, const CustomerRecord&) {}
int runCustomerForm(App&, CustomerRecord&, int& exitKey) { exitKey = 27; return 1; }
