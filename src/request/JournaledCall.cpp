#include "request/JournaledCall.h"

#include "config/ConfigRecord.h"
#include "customer/CustomerRecord.h"
#include "terminal/Cp437.h"
#include "system/Files.h"
#include "system/ShutdownHooks.h"
#include "system/SystemLog.h"
#include "ui/App.h"
#include "ui/CallProgress.h"
#include "ui/TextField.h"
#include "ui/TextHelpers.h"
#include "ui/Waits.h"

namespace burolink {

namespace {

// A termination signal: the line is on disk before the stack unwinds (see
// the shutdown hooks for why), and the destructor finds it written.
void writeOnShutdown(void* context) { static_cast<JournaledCall*>(context)->cutOff(); }

}  // namespace

JournaledCall::JournaledCall(App& app, const ConfigRecord& config, const CustomerRecord& customer,
                             Bureau bureau, ReportType reportType)
    : app_(app),
      face_(app.progress),
      listener_(app, app.vars.callTrace, *app.progress),
      start_(startTime(app)) {
  record_.time = app.io.clock.isoTimestamp();
  record_.user = loginName();
  record_.initials = cp437TextToUtf8(trimField(storedText(customer.initials)));
  record_.bureau = bureauName(bureau);
  record_.reportType = static_cast<int>(reportType);
  // The form holds code page 437; the journal is read as UTF-8.
  record_.applicant = cp437TextToUtf8(trimField(storedText(customer.lastName)) + ", " +
                                      trimField(storedText(customer.firstName)));
  record_.ssn = maskedSsn(customer.ssn);
  record_.port = "COM" + std::to_string(config.comPort);
  record_.device = app.io.serial.deviceOf(config.comPort);
  record_.face = face_->faceName();
  app.vars.callTrace = CallTrace{};
  app.vars.callTrace.active = true;
  app.progress = &listener_;
  shutdownhooks::add(writeOnShutdown, this);
}

JournaledCall::~JournaledCall() {
  shutdownhooks::remove(this);
  stopListening();
  if (written_) return;
  try {
    write(true);
  } catch (...) {
    // nothing may stop the program's own way out
  }
}

void JournaledCall::cutOff() {
  if (!written_) write(true);
}

void JournaledCall::stopListening() {
  if (app_.progress == &listener_) app_.progress = face_;
}

bool JournaledCall::write(bool cutOff) {
  shutdownhooks::remove(this);
  stopListening();
  written_ = true;
  CallTrace& trace = app_.vars.callTrace;
  trace.active = false;
  record_.dialTries = trace.dialTries;
  cutOff = (cutOff || app_.vars.programEnded) && !trace.reportEnded;
  record_.result = cutOff || trace.deciding.empty() ? incompleteReason(trace, cutOff) : trace.deciding;
  record_.bytes = trace.bytes;
  // Up to the last message the call showed, unless the program was ended.
  record_.seconds = elapsedSince(app_, start_);
  if (!cutOff && trace.lastShownAt >= 0) record_.seconds -= elapsedSince(app_, trace.lastShownAt);
  if (!trace.device.empty()) record_.device = trace.device;
  record_.kept = trace.kept;
  record_.incomplete = trace.incomplete || (cutOff && trace.reportStarted);
  if (app_.io.systemLog != nullptr) app_.io.systemLog->record(systemLogText(record_));
  return files::appendRecord(app_.io.directory, journalFileName, journalLine(record_)) == 0;
}

void JournaledCall::close() {
  if (written_ || write(false)) return;
  app_.progress->message("CALL JOURNAL NOT WRITTEN");
  // The row under the progress message is free once the call has ended.
  app_.progress->detail(tailFitted(files::pathIn(app_.io.directory, journalFileName), progressWidth));
  pauseFor(app_, 2);
}

}  // namespace burolink
