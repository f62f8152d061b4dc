#pragma once
// The first-run search for a modem on ports 1 to 4, in its own box.

namespace burolink {

struct App;

int findModem(App& app);  // port 1 to 4, or 0

}  // namespace burolink
