#pragma once
// The modem operations over the serial driver.
#include <string>

namespace burolink {

class CallContext;
struct ConfigView;

// How a modem that does not answer is told: refused by the driver (its
// number follows), or silent.
constexpr const char* modemErrorMessage = "ERROR! MODEM NOT RESPONDING";
constexpr const char* modemSilentMessage = "TIMOUT! MODEM NOT RESPONDING";

enum class ModemProbe { noAnswer, answered, driverFailed, escape, programEnded };
// Opens the port at the search's speed and asks for "OK"; a pool's lines in
// order, past those another holds. The port is left open for the caller to
// close.
ModemProbe probeForModem(CallContext& call, int port);
bool initModem(CallContext& call, const ConfigView& config, const std::string& initString, long speed);
// How the modem's set-up ended on one line of a pool.
enum class LineSetUp { ready, busy, failed };
// initModem on the line of the pool the driver has chosen: a line another
// program or another client of its server holds is busy, closed and not
// shown; every other failure is shown as initModem shows it.
LineSetUp initModemOnLine(CallContext& call, const ConfigView& config, const std::string& initString,
                           long speed);
bool dialBureau(CallContext& call, const std::string& dialPrefix, const std::string& phoneNumber, int timeLimit,
                const std::string& initString);
bool waitForText(CallContext& call, const std::string& target, int timeLimit,
                 const std::string& successMessage);
void hangUp(CallContext& call);

}  // namespace burolink
