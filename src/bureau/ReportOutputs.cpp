#include "bureau/ReportOutputs.h"
// Placeholder bodies.
void saveInquiry(App&, const std::string&) {}
void openReportOutputs(App&, const ConfigRecord&, Bureau, ReportOutputs&) {}
void writeReportHeaderToFile(App&, ReportOutputs&) {}
void writeReportHeaderToPrinter(App&, ReportOutputs&) {}
std::string reportHeader(App&) { return {}; }
OutputTrouble writeKeptByte(App&, ReportOutputs&, unsigned char) { return OutputTrouble::none; }
OutputTrouble finishReportOutputs(App&, ReportOutputs&) { return OutputTrouble::none; }
void closeReportOutputs(App&, ReportOutputs&) {}
std::string troubleMessage(OutputTrouble) { return {}; }
std::string organisationNameFrom(const char*) { return {}; }
