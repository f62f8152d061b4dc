#include "request/BureauRun.h"

#include <cstddef>
#include <string>

#include "config/ConfigView.h"
#include "customer/CustomerTexts.h"
#include "system/Files.h"
#include "request/JournaledCall.h"
#include "call/CallBinding.h"
#include "call/CallContext.h"
#include "text/TextHelpers.h"

namespace burolink {

bool canSearchSsn(const CustomerRecord& customer) { return ssnText(customer).size() == 9; }

namespace {

// The room a report is asked to find before a call: far more than a
// report takes, far less than any disk that is not full.
constexpr std::size_t reportRoom = 64 * 1024;

}  // namespace

bool callsABureau(const ConfigView& config, BureauChoice choice) {
  switch (choice) {
    case BureauChoice::equifax: return config.equifax.listed();
    case BureauChoice::transUnion: return config.transUnion.listed();
    case BureauChoice::trw: return config.trw.listed();
    case BureauChoice::allListed: break;
  }
  return config.equifax.listed() || config.transUnion.listed() || config.trw.listed();
}

bool capturesToFile(const CallOptions& options, const ConfigView& config) {
  return options.captureToFile || config.postScriptPrinter || options.debugMode;
}

int folderRefusesReport(const std::string& directory) { return files::checkCanCreate(directory, reportRoom); }

void runBureauCalls(CallContext& call, const BureauCalls& calls, const ConfigView& config,
                    const CustomerRecord& customer, BureauChoice choice, ReportType reportType,
                    const AfterCall& after) {
  // False once the face asked for no more calls.
  // A bureau with a sign-on code is listed, and its call starts (and is
  // journaled); one without runs as it is, returning at once.
  auto callBureau = [&](const BureauCall& run, const BureauSettings& bureauSettings, Bureau bureau) {
    if (!run) return true;
    if (!bureauSettings.listed()) {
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
