#pragma once
// `burolink pull`: the same bureau calls as the form's, for another
// program. The applicant comes as JSON, the progress goes to standard
// error, the report to a file or standard output, and the exit status says
// how the calls ended.
#include <functional>
#include <string>
#include <vector>

#include "shell/PullOptions.h"

namespace burolink {

struct BureauCalls;
struct CallOptions;
struct ConfigView;
struct CallDevices;
struct CustomerRecord;
class PullProgress;

// The exit statuses; 1 (could not start), 2 (a usage or applicant problem,
// nothing dialled) and 128 + N (ended by signal N) are the program's own.
enum class PullStatus {
  report = 0,
  failed = 1,
  refused = 2,
  busyOrNoAnswer = 3,
  modemOrPort = 4,
  bureauRefusedOrTimedOut = 5,
  carrierLost = 6,
  outputFailed = 7,
};

// Where each report goes once its call is over (the bytes of "Credit.rpt");
// 0 or an errno value.
using ReportSink = std::function<int(const char* data, std::size_t length)>;

// The calls themselves, on devices already made, with `progress` as the
// face; the configuration and the applicant already read and checked.
// `options` are the run's; the request decides where the report goes.
int pullReports(const CallDevices& devices, const BureauCalls& calls, CallOptions options,
                PullProgress& progress, const ConfigView& config, const CustomerRecord& customer,
                const PullRequest& request, const ReportSink& sink);

// Why the request cannot be made with this configuration and applicant
// (a bureau not set up, a search without all nine digits); empty when it can.
std::string pullRefusal(const ConfigView& config, const CustomerRecord& customer,
                        const PullRequest& request);

// The whole command on Linux, from its words to the exit status.
int runPullCommand(const std::vector<std::string>& arguments);

}  // namespace burolink
