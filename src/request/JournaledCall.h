#pragma once
// Every bureau call that starts leaves one line in the call journal and one
// in the system log, however it ends. While it runs, its trace listens in
// front of the face the call reports to.
#include <string>

#include "inquiry/Bureau.h"
#include "inquiry/ReportType.h"
#include "journal/CallJournal.h"
#include "journal/TraceListener.h"

namespace burolink {

class CallContext;
struct ConfigView;
struct CustomerRecord;

class JournaledCall {
 public:
  JournaledCall(CallContext& call, const ConfigView& config, const CustomerRecord& customer,
                Bureau bureau, ReportType reportType);
  JournaledCall(const JournaledCall&) = delete;
  JournaledCall& operator=(const JournaledCall&) = delete;
  // A call cut off by the end of the program is still written, quietly.
  ~JournaledCall();
  // The call is over: the lines are written, and a journal that cannot be
  // written is shown on the progress row (the call and its report stand).
  void close();
  // The program ends in the middle of the call.
  void cutOff();
  // What the call did, as its journal line tells it.
  const CallTrace& trace() const { return trace_; }

 private:
  bool write(bool cutOff);
  void stopListening();
  CallContext& call_;
  CallProgress* face_;
  CallTrace* traceBefore_;
  CallTrace trace_;  // the call's, for as long as it runs
  TraceListener listener_;
  CallRecord record_;
  double start_;
  bool written_ = false;
};

}  // namespace burolink
