#pragma once
// The calls of one request, whichever face asked for them: the chosen
// bureaus in the order Equifax, Trans Union, TRW, each call with a sign-on
// code wrapped in its journal line.
#include <functional>
#include <string>

#include "inquiry/Bureau.h"
#include "inquiry/ReportType.h"

namespace burolink {

struct BureauCalls;
class CallContext;
struct CallOptions;
struct CallTrace;
struct ConfigView;
struct CustomerRecord;

enum class BureauChoice { equifax, transUnion, trw, allListed };

// A search is answered only for a whole number: without one the bureau
// gets an empty inquiry and the paid call runs to its time limit.
bool canSearchSsn(const CustomerRecord& customer);

// At least one of the chosen bureaus has a sign-on code, so a call starts.
bool callsABureau(const ConfigView& config, BureauChoice choice);

// The calls will keep the report in a file: /FILE, a PostScript printer, or
// debug mode's "Credit.rpt" and "Credit.inf".
bool capturesToFile(const CallOptions& options, const ConfigView& config);
// Before calls that keep their report in a file: 0 when the data folder can
// take one, else why not (an errno value). Nothing is paid for a report that
// could not be kept.
int folderRefusesReport(const std::string& directory);

// Told after each journaled call, with the trace its journal line was
// written from; false: the calls after it are not made.
using AfterCall = std::function<bool(Bureau, const CallTrace&)>;

// The calls bound in `calls`, each on the face's context.
void runBureauCalls(CallContext& call, const BureauCalls& calls, const ConfigView& config,
                    const CustomerRecord& customer, BureauChoice choice, ReportType reportType,
                    const AfterCall& after = {});

}  // namespace burolink
