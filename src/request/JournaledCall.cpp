#include "request/JournaledCall.h"

#include "config/ConfigView.h"
#include "customer/CustomerRecord.h"
#include "terminal/Cp437.h"
#include "system/Files.h"
#include "system/ShutdownHooks.h"
#include "system/SystemLog.h"
#include "call/CallContext.h"
#include "call/CallProgress.h"
#include "text/TextField.h"
#include "text/TextHelpers.h"
#include "call/Waits.h"

namespace burolink {

namespace {

// A termination signal: the line is on disk before the stack unwinds (see
// the shutdown hooks for why), and the destructor finds it written.
void writeOnShutdown(void* context) { static_cast<JournaledCall*>(context)->cutOff(); }

}  // namespace

JournaledCall::JournaledCall(CallContext& call, const ConfigView& config, const CustomerRecord& customer,
                             Bureau bureau, ReportType reportType)
    : call_(call),
      face_(call.progress),
      traceBefore_(call.trace),
      listener_(call.clock, trace_, *call.progress),
      start_(startTime(call.clock)) {
  record_.time = call.clock.isoTimestamp();
  record_.user = loginName();
  record_.initials = cp437TextToUtf8(trimField(storedText(customer.initials)));
  record_.bureau = bureauName(bureau);
  record_.reportType = static_cast<int>(reportType);
  // The form holds code page 437; the journal is read as UTF-8.
  record_.applicant = cp437TextToUtf8(trimField(storedText(customer.lastName)) + ", " +
                                      trimField(storedText(customer.firstName)));
  record_.ssn = maskedSsn(customer.ssn);
  record_.port = "COM" + std::to_string(config.comPort);
  record_.device = call.serial.deviceOf(config.comPort);
  record_.face = face_->faceName();
  trace_.active = true;
  call.trace = &trace_;
  call.progress = &listener_;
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
  if (call_.progress == &listener_) call_.progress = face_;
  if (call_.trace == &trace_) call_.trace = traceBefore_;
}

bool JournaledCall::write(bool cutOff) {
  shutdownhooks::remove(this);
  stopListening();
  written_ = true;
  trace_.active = false;
  record_.dialTries = trace_.dialTries;
  cutOff = (cutOff || call_.programEnded) && !trace_.reportEnded;
  record_.result = cutOff || trace_.deciding.empty() ? incompleteReason(trace_, cutOff) : trace_.deciding;
  record_.bytes = trace_.bytes;
  // Up to the last message the call showed, unless the program was ended.
  record_.seconds = elapsedSince(call_.clock, start_);
  if (!cutOff && trace_.lastShownAt >= 0) record_.seconds -= elapsedSince(call_.clock, trace_.lastShownAt);
  if (!trace_.device.empty()) record_.device = trace_.device;
  record_.kept = trace_.kept;
  record_.incomplete = trace_.incomplete || (cutOff && trace_.reportStarted);
  if (call_.systemLog != nullptr) call_.systemLog->record(systemLogText(record_));
  return files::appendRecord(call_.directory, journalFileName, journalLine(record_)) == 0;
}

void JournaledCall::close() {
  if (written_ || write(false)) return;
  call_.progress->message("CALL JOURNAL NOT WRITTEN");
  // The row under the progress message is free once the call has ended.
  call_.progress->detail(tailFitted(files::pathIn(call_.directory, journalFileName), progressWidth));
  pauseFor(call_, 2);
}

}  // namespace burolink
