#pragma once
// The signature of a bureau call, so that a face may start the calls without
// knowing them: the entry binds the real ones (bureau/BureauCalls.h), a test
// may bind doubles.
#include <functional>

namespace burolink {

class CallContext;
// Declared only: the report types and the records live on higher floors.
enum class ReportType;
struct ConfigView;
struct CustomerRecord;

using BureauCall =
    std::function<void(CallContext&, const ConfigView&, const CustomerRecord&, ReportType)>;

struct BureauCalls {
  BureauCall equifax;
  BureauCall transUnion;
  BureauCall trw;
};

}  // namespace burolink
