#include "request/BureauRun.h"

#include <cstddef>
#include <string>

#include "config/ConfigRecord.h"
#include "customer/CustomerTexts.h"
#include "system/Files.h"
#include "request/JournaledCall.h"
#include "call/CallBinding.h"
#include "call/CallContext.h"
#include "text/TextHelpers.h"

namespace burolink {

bool isListed(const BureauBlock& bureau) {
  return !trimField(std::string(bureau.password, sizeof bureau.password)).empty();
}

bool canSearchSsn(const CustomerRecord& customer) { return ssnText(customer).size() == 9; }

namespace {

// The room a report is asked to find before a call: far more than a
// report takes, far less than any disk that is not full.
constexpr std::size_t reportRoom = 64 * 1024;

}  // namespace

bool capturesToFile(const CallOptions& options, const ConfigRecord& config) {
  return options.captureToFile || flagSet(config.postScriptPrinter) || options.debugMode;
}

int folderRefusesReport(const std::string& directory) { return files::checkCanCreate(directory, reportRoom); }

void runBureauCalls(CallContext& call, const BureauCalls& calls, const ConfigRecord& config,
                    const CustomerRecord& customer, BureauChoice choice, ReportType reportType,
                    const AfterCall& after) {
  // False once the face asked for no more calls.
  auto callBureau = [&](const BureauCall& run, const BureauBlock& block, Bureau bureau) {
    if (!run) return true;
    if (!isListed(block)) {
      run(call, config, customer, reportType);
      return true;
    }
    JournaledCall journal(call, config, customer, bureau, reportType);
    run(call, config, customer, reportType);
    journal.close();
    return !after || after(bureau, journal.trace());
  };
  switch (choice) {
    case BureauChoice::equifax: callBureau(calls.equifax, config.equifax, Bureau::equifax); break;
    case BureauChoice::transUnion: callBureau(calls.transUnion, config.transUnion, Bureau::transUnion); break;
    case BureauChoice::trw: callBureau(calls.trw, config.trw, Bureau::trw); break;
    case BureauChoice::allListed:
      if (callBureau(calls.equifax, config.equifax, Bureau::equifax) &&
          callBureau(calls.transUnion, config.transUnion, Bureau::transUnion)) {
        callBureau(calls.trw, config.trw, Bureau::trw);
      }
      break;
  }
}

}  // namespace burolink
