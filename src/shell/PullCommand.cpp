/*
 * Pulls bureau reports from the command line, without the screens. runPullCommand first settles
 * what can be refused or fail early, from the options to the output file, and only then sets up
 * the devices and calls pullReports. That checks the outputs, runs the calls and, after each one,
 * turns its CallTrace into a PullStatus and copies the captured report to the caller's sink. The
 * first status other than report decides the exit status, unless a stop signal takes its place.
 */
#include "shell/PullCommand.h"

#include <cerrno>
#include <cstdio>

#include "bureau/BureauCalls.h"
#include "bureau/CallSteps.h"
#include "bureau/ReportOutputs.h"
#include "config/ConfigFile.h"
#include "config/ConfigRecord.h"
#include "config/ConfigView.h"
#include "customer/ApplicantJson.h"
#include "customer/CustomerRecord.h"
#include "modem/ModemLink.h"
#include "system/CoreDumps.h"
#include "system/Files.h"
#include "system/LinuxClock.h"
#include "terminal/LinuxIdle.h"
#include "system/Settings.h"
#include "system/Signals.h"
#include "system/TerminationRequest.h"
#include "print/ReportFiles.h"
#include "shell/EntryOptions.h"
#include "shell/LinuxDevices.h"
#include "shell/PullProgress.h"
#include "call/CallContext.h"

namespace burolink {

namespace {

// Where a whole report ends up with the settings of the run.
enum class Route { printer, postScript, file };

// PostScript must be tested first: pullReports sets captureToFile for a PostScript printer too, so
// the other order would call that route a file.
Route routeOf(const CallOptions& options, const ConfigView& config) {
  if (config.postScriptPrinter) return Route::postScript;
  return options.captureToFile ? Route::file : Route::printer;
}

// The journal's `kept` is where the report went: the printer, the
// PostScript job, or the file that holds it.
bool keptAsRouted(const std::string& kept, Route route) {
  switch (route) {
    case Route::printer: return kept == "printer";
    case Route::postScript: return kept == postScriptKept;
    case Route::file: break;
  }
  // On the file route kept holds a file name, so anything counts that is neither empty nor one of
  // the two fixed words.
  return !kept.empty() && kept != "printer" && kept != postScriptKept;
}

// How a call ended, for the exit status, from the trace its journal line
// was written from.
PullStatus statusOf(const CallTrace& trace, Route route) {
  // The order of the tests decides. An ended report is judged by its storing and completeness;
  // without one, modem trouble and busy lines come before the question whether a connection was
  // made.
  const std::string& said = trace.deciding;
  if (trace.reportEnded) {
    if (said == troubleMessage(OutputTrouble::fileFailed)) return PullStatus::outputFailed;
    if (trace.incomplete) return PullStatus::carrierLost;  // bytes the line dropped
    return keptAsRouted(trace.kept, route) ? PullStatus::report : PullStatus::outputFailed;
  }
  // rfind with position 0 tests for a prefix, so a modem error matches whatever text follows the
  // message.
  if (said.rfind(modemErrorMessage, 0) == 0 || said == modemSilentMessage) return PullStatus::modemOrPort;
  if (said == allLinesBusyMessage) return PullStatus::busyOrNoAnswer;
  if (!trace.connected) {
    // Without a connection, at least one dial try puts the failure on the far end; none at all
    // puts it on the modem or port.
    return trace.dialTries > 0 ? PullStatus::busyOrNoAnswer : PullStatus::modemOrPort;
  }
  if (said == lostCarrierMessage) return PullStatus::carrierLost;
  if (said == troubleMessage(OutputTrouble::fileFailed)) return PullStatus::outputFailed;
  return PullStatus::bureauRefusedOrTimedOut;
}

// The capture of this call: the file the journal names, else the login's
// own (the PostScript job was made from it). Never "Credit.rpt" first: in
// an office another login's call may have published over it since.
std::string capturedFile(const CallTrace& trace) {
  if (keptAsRouted(trace.kept, Route::file)) return trace.kept;
  return loginReportFileName(files::fileLogin());
}

// Returns 0 or an error number. The sink's own error goes first; EIO means the report could not be
// read to its end.
int copyReport(const std::string& directory, const CallTrace& trace, const ReportSink& sink) {
  files::InputFile report;
  int error = report.open(directory, capturedFile(trace));
  if (error != 0) return error;
  int written = 0;
  bool whole = report.readEach([&](const char* data, std::size_t length) {
    written = sink(data, length);
    return written == 0;
  });
  if (written != 0) return written;
  return whole ? 0 : EIO;
}

}  // namespace

// Gives the first reason not to call, or an empty string. A bureau asked for by name is checked
// first so that the message can name it; the general check then covers a request for all when none
// has a sign-on code.
std::string pullRefusal(const ConfigView& config, const CustomerRecord& customer,
                        const PullRequest& request) {
  struct Listed {
    BureauChoice choice;
    const BureauSettings& settings;
    const char* name;
  };
  const Listed bureaus[] = {{BureauChoice::equifax, config.equifax, "Equifax"},
                            {BureauChoice::transUnion, config.transUnion, "Trans Union"},
                            {BureauChoice::trw, config.trw, "TRW"}};
  for (const Listed& bureau : bureaus) {
    if (request.bureau == bureau.choice && !bureau.settings.listed()) {
      return std::string(bureau.name) + " has no sign-on code in " + configFileName;
    }
  }
  if (!callsABureau(config, BureauChoice::allListed)) return std::string("no bureau has a sign-on code in ") + configFileName;
  if (request.reportType == ReportType::ssnSearch && !canSearchSsn(customer)) {
    return "a social security number search needs all 9 digits of ssn";
  }
  return {};
}

namespace {

// What must hold before anything is dialled, as on the screen: the printer
// answers when the report would go to it, the folder can keep a captured
// one. Nothing is paid for a report that could not be kept.
bool outputsReady(const CallContext& call, PullProgress& progress, const ConfigView& config, Route route) {
  // A printer fault is always reported but stops the pull only when the route needs the printer; a
  // report kept as a file goes ahead.
  if (int fault = call.printer.check()) {
    progress.line("PRINTER ERROR #" + std::to_string(fault));
    if (route != Route::file) return false;
  }
  if (!capturesToFile(call.options, config)) return true;
  int error = folderRefusesReport(call.directory);
  if (error != 0) progress.line("CANNOT KEEP A REPORT IN " + call.directory + ": " + files::errorText(error));
  return error == 0;
}

}  // namespace

int pullReports(const CallDevices& devices, const BureauCalls& calls, CallOptions options,
                PullProgress& progress, const ConfigView& config, const CustomerRecord& customer,
                const PullRequest& request, const ReportSink& sink) {
  // As the form's request sets it.
  options.captureToFile = request.captureWord || !request.output.empty() || config.postScriptPrinter;
  const bool neverEnded = false;  // only a signal stops a pull, through its face
  CallContext call(devices, progress, std::move(options), neverEnded);
  // The options were moved into the call, so from here on they are read from there.
  const Route route = routeOf(call.options, config);
  if (!outputsReady(call, progress, config, route)) return static_cast<int>(PullStatus::outputFailed);
  PullStatus status = PullStatus::report;
  auto afterCall = [&](Bureau, const CallTrace& trace) {
    PullStatus ended = statusOf(trace, route);
    // The test is for a started report, so one cut off midway is copied too. A failed copy changes
    // the status only if the call was otherwise good.
    if (sink && trace.reportStarted && copyReport(call.directory, trace, sink) != 0) {
      progress.line("REPORT NOT WRITTEN TO " +
                    (request.output == "-" ? std::string("STANDARD OUTPUT") : request.output));
      if (ended == PullStatus::report) ended = PullStatus::outputFailed;
    }
    // The first failure stays: calls ending in report, busy and lost carrier give the status for
    // busy, and a later good report does not clear it.
    if (status == PullStatus::report) status = ended;
    return progress.stopSignal() == 0;
  };
  // Stopped before the first call: none is made.
  if (progress.stopSignal() == 0) {
    runBureauCalls(call, calls, config, customer, request.bureau, request.reportType, afterCall);
  }
  call.serial.closePort();
  // A stop signal overrides the calls' status in the shell's manner: signal 15 gives 143.
  if (int signal = progress.stopSignal()) return 128 + signal;
  return static_cast<int>(status);
}

namespace {

void toStandardError(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

int fail(PullStatus status, const std::string& problem) {
  std::fprintf(stderr, "burolink: %s\n", problem.c_str());
  return static_cast<int>(status);
}

// The caller's own file, a pipe (<(...)) or standard input: read as given.
bool readAll(const std::string& source, std::string& text, std::string& problem) {
  bool standardInput = source == "-";
  std::FILE* input = standardInput ? stdin : std::fopen(source.c_str(), "rb");
  int error = input ? 0 : errno;
  if (input) {
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, input)) > 0) text.append(buffer, got);
    // fread returns 0 at the end and on an error alike, so ferror tells them apart. errno is taken
    // before fclose can change it.
    if (std::ferror(input)) error = errno ? errno : EIO;
    if (!standardInput) std::fclose(input);
  }
  if (error == 0) return true;
  problem = "applicant " + (standardInput ? std::string("on standard input") : source) + ": " +
            files::errorText(error);
  return false;
}

bool loadConfiguration(const std::string& folder, ConfigRecord& config, std::string& problem) {
  std::size_t got = 0;
  int error = readConfigFile(folder, config, got);
  // A read without error is not enough: the byte count must equal the record's size, or a short
  // file would leave part of the record unfilled.
  if (error == 0 && got == sizeof config) return true;
  problem = files::pathIn(folder, configFileName) + ": " +
            (error == 0 ? std::string("not a whole configuration")
                        : files::errorText(error) + " (run burolink once to set it up)");
  return false;
}

// The report's destination, opened before anything is dialled.
class OutputTarget {
 public:
  int open(const std::string& name) {
    name_ = name;
    if (name.empty() || name == "-") return 0;
    // Made in its own folder, with that folder's rule for a shared group.
    std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) return file_.create(".", name);
    // Splits at the last slash: out/a.txt gives folder out and name a.txt. For /a.txt the slash is
    // at 0, and the folder must be given as / because the part before it is empty.
    return file_.create(slash == 0 ? "/" : name.substr(0, slash), name.substr(slash + 1));
  }
  // Without an output name the sink is an empty function, which pullReports tests before copying.
  // The file sink holds this object's address, so the target must outlive the pull.
  ReportSink sink() {
    if (name_.empty()) return {};
    if (name_ == "-") {
      return [](const char* data, std::size_t length) {
        // Flushed with each piece, so that a failed write shows up while the call's status can
        // still change.
        if (std::fwrite(data, 1, length, stdout) != length || std::fflush(stdout) != 0)
          return errno ? errno : EIO;
        return 0;
      };
    }
    return [this](const char* data, std::size_t length) { return file_.write(data, length); };
  }
  int close() { return file_.isOpen() ? file_.close() : 0; }

 private:
  std::string name_;
  files::OutputFile file_;
};

}  // namespace

int runPullCommand(const std::vector<std::string>& arguments) {
  PullRequest request;
  std::string problem;
  if (!parsePullOptions(arguments, request, problem)) {
    std::fprintf(stderr, "burolink: %s\n%s", problem.c_str(), pullUsage);
    return static_cast<int>(PullStatus::refused);
  }
  if (request.help) {
    std::fputs(pullUsage, stdout);
    return 0;
  }
  if (!loadStandardSettings(problem)) return fail(PullStatus::refused, problem);
  // Done before the applicant and the configuration are read, so that no passwords are in memory
  // while a dump is still possible.
  if (!forbidCoreDumps()) return fail(PullStatus::failed, "cannot keep the passwords out of core dumps");
  std::string folder;
  if (!resolveDataFolder(request.directory, folder, problem)) return fail(PullStatus::failed, problem);
  std::string json;
  if (!readAll(request.applicant, json, problem)) return fail(PullStatus::refused, problem);
  CustomerRecord customer{};
  if (!readApplicant(json, customer, problem)) return fail(PullStatus::refused, "applicant: " + problem);
  ConfigRecord record{};
  if (!loadConfiguration(folder, record, problem)) return fail(PullStatus::failed, problem);
  const ConfigView config = viewOf(record);
  problem = pullRefusal(config, customer, request);
  if (!problem.empty()) return fail(PullStatus::refused, problem);
  OutputTarget output;
  if (int error = output.open(request.output)) {
    return fail(PullStatus::outputFailed, request.output + ": " + files::errorText(error));
  }
  // The handlers are in place before the devices are set up, so a signal during the calls finds
  // them ready.
  if (!signals::install()) return fail(PullStatus::failed, "cannot set up signal handling");

  LinuxClock clock;
  LinuxIdle idle(clock);
  // The first termination signal is left to pullReports, which sees it through the progress
  // object, closes the port and returns 128 plus the signal.
  idle.leaveFirstTerminationToTheCall();
  LinuxDevices devices;
  idle.attach(devices.serial);
  CallOptions options;
  options.organisationName = organisationSetting();
  PullProgress progress(clock, toStandardError, request.dialTries, signals::pendingTermination);
  int status = 0;
  try {
    status = pullReports(CallDevices{devices.serial, clock, idle, devices.printer, folder, &devices.systemLog},
                         bureauCalls(), std::move(options), progress, config, customer, request,
                         output.sink());
  } catch (const TerminationRequest& ended) {
    return ended.exitStatus();
  }
  // Closing can fail even after good writes; that failure replaces only a status of 0, so an
  // earlier cause is kept.
  if (output.close() != 0 && status == 0) status = static_cast<int>(PullStatus::outputFailed);
  return status;
}

}  // namespace burolink
