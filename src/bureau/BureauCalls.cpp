#include "bureau/BureauCalls.h"

// Placeholder bodies until the calls are written.
void runEquifaxCall(App&, ConfigRecord&, CustomerRecord&, int) {}
void runTrwCall(App&, ConfigRecord&, CustomerRecord&, int) {}
void runTransUnionCall(App&, ConfigRecord&, CustomerRecord&, int) {}
