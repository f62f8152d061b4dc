#include "request/BureauRun.h"

#include <cstddef>
#include <string>

#include "config/ConfigRecord.h"
#include "customer/CustomerTexts.h"
#include "system/Files.h"
#include "request/JournaledCall.h"
#include "ui/App.h"
#include "ui/TextHelpers.h"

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

bool capturesToFile(const App& app, const ConfigRecord& config) {
  return app.vars.captureToFile || flagSet(config.postScriptPrinter) || app.vars.debugMode;
}

int folderRefusesReport(const App& app) { return files::checkCanCreate(app.io.directory, reportRoom); }

void runBureauCalls(App& app, const ConfigRecord& config, const CustomerRecord& customer,
                    BureauChoice choice, ReportType reportType, const AfterCall& after) {
  // False once the face asked for no more calls.
  auto call = [&](const BureauCall& run, const BureauBlock& block, Bureau bureau) {
    if (!run) return true;
    if (!isListed(block)) {
      run(app, config, customer, reportType);
      return true;
    }
    JournaledCall journal(app, config, customer, bureau, reportType);
    run(app, config, customer, reportType);
    journal.close();
    return !after || after(bureau, app.vars.callTrace);
  };
  switch (choice) {
    case BureauChoice::equifax: call(app.calls.equifax, config.equifax, Bureau::equifax); break;
    case BureauChoice::transUnion:
      call(app.calls.transUnion, config.transUnion, Bureau::transUnion);
      break;
    case BureauChoice::trw: call(app.calls.trw, config.trw, Bureau::trw); break;
    case BureauChoice::allListed:
      if (call(app.calls.equifax, config.equifax, Bureau::equifax) &&
          call(app.calls.transUnion, config.transUnion, Bureau::transUnion)) {
        call(app.calls.trw, config.trw, Bureau::trw);
      }
      break;
  }
}

}  // namespace burolink
