#pragma once
// The records one run of the full-screen program keeps between its screens:
// the configuration start-up loaded and the applicant of the last form.
#include "config/ConfigRecord.h"
#include "customer/CustomerRecord.h"

namespace burolink {

struct RunRecords {
  ConfigRecord config{};
  CustomerRecord customer{};
};

}  // namespace burolink
