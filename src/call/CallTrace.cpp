/*
 * Condenses a call's progress messages into its trace, from which the reason for an incomplete
 * report is read. Once the outcome is settled, later messages still update the time, dial count
 * and connected flag, but the deciding text stays.
 */
#include "call/CallTrace.h"

#include <array>

namespace burolink {

namespace {

constexpr const char* dialingPrefix = "Dialing, Try #";
constexpr const char* connectedMessage = "CONNECTED";

bool followsAnOutcome(const std::string& message) {
  static const std::array<const char*, 4> followers{
      "HANGING UP", "PRINTING REPORT", "PRINTING FAILED - REPORT IN CREDIT.RPT",
      "PRINTER FAILED - REPORT KEPT IN CREDIT.RPT"};
  for (const char* follower : followers) {
    if (message == follower) return true;
  }
  return false;
}

}  // namespace

void noteProgress(CallTrace& trace, const std::string& message, double now) {
  if (!trace.active) return;
  trace.lastShownAt = now;
  if (message.rfind(dialingPrefix, 0) == 0) ++trace.dialTries;
  if (message == connectedMessage) trace.connected = true;
  if (!trace.settled && !followsAnOutcome(message)) trace.deciding = message;
}

void settleOutcome(CallTrace& trace) { trace.settled = true; }

std::string incompleteReason(const CallTrace& trace, bool programEnded) {
  // The program's end outranks the deciding message; "CALL ENDED" serves when no message was kept
  // as deciding.
  if (programEnded) return "PROGRAM ENDED";
  return trace.deciding.empty() ? "CALL ENDED" : trace.deciding;
}

}  // namespace burolink
