#pragma once
// Steps the three bureau calls share: connecting, sending a line, the
// capture of the report.
#include <string>

#include "bureau/ReportOutputs.h"
#include "inquiry/Bureau.h"
#include "inquiry/ReportType.h"

namespace burolink {

class CallContext;
struct BureauProfile;
struct BureauSettings;
struct ConfigView;

constexpr char eotChar = 4;
constexpr const char* lostCarrierMessage = "LOST CARRIER";
constexpr const char* allLinesBusyMessage = "ALL LINES BUSY";

// Initialises the modem and dials the bureau. False when the call cannot go
// on; the line is then already hung up or the port closed.
bool connectToBureau(CallContext& call, const ConfigView& config, const BureauSettings& bureau,
                     int dialLimit);
void sendToBureau(CallContext& call, const std::string& text);
// The success message of the wait for the ready prompt, by report type.
std::string readyMessage(ReportType reportType);

// Receives the report until the end marker, ESC, a lost carrier or the time
// limit counted from `start`; entered with the outputs open and the inquiry
// just sent.
void captureReport(CallContext& call, const ConfigView& config, ReportOutputs& out,
                   const std::string& endMarker, int timeLimit, const std::string& endMessage,
                   double start);

// Once the bureau is ready: opens the outputs, sends the inquiry with the
// header where the bureau's profile puts it, captures the report until the
// profile's end and closes the outputs. The caller hangs up.
void pullReport(CallContext& call, const ConfigView& config, const BureauProfile& profile,
                const std::string& inquiry, ReportType reportType);

}  // namespace burolink
