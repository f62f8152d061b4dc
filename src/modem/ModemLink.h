#pragma once
// The modem operations over the serial driver.
#include <string>

namespace burolink {

struct App;
struct ConfigRecord;

int findModem(App& app);  // port 1 to 4, or 0
int initModem(App& app, const ConfigRecord& config, std::string& initString, long speed);
// How the modem's set-up ended on one line of a pool.
enum class LineSetUp { ready, busy, failed };
// initModem on the line of the pool the driver has chosen: a line another
// program or another client of its server holds is busy, closed and not
// shown; every other failure is shown as initModem shows it.
LineSetUp initModemOnLine(App& app, const ConfigRecord& config, std::string& initString, long speed);
int dialBureau(App& app, const std::string& dialPrefix, std::string& phoneNumber, int timeLimit,
               const std::string& initString);
int waitForText(App& app, const std::string& target, int timeLimit,
                const std::string& successMessage);
void hangUp(App& app);

}  // namespace burolink
