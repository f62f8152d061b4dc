/*
 * The functions ignore their arguments: askInitials returns -2, both choosers return 0.
 */
#include "request/ReportRequest.h"
// Placeholder bodies.
void requestReport(App&, CustomerRecord&) {}
int askInitials(App&, CustomerRecord&) { return -2; }
int chooseReportType(App&) { return 0; }
int chooseBureau(App&, const ConfigRecord&) { return 0; }
void clearCustomer(CustomerRecord&) {}
