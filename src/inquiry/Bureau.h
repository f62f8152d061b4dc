#pragma once
// The three credit bureaus, for the program, the simulator and the tests.
#include <optional>
#include <string>

namespace burolink {

enum class Bureau { equifax, transUnion, trw };

constexpr Bureau allBureaus[] = {Bureau::equifax, Bureau::transUnion, Bureau::trw};

// "Equifax", "Trans Union" or "TRW".
const char* bureauName(Bureau bureau);
// Any name of a bureau in any case: the one above, the one-word form
// ("transunion") or the short one ("eq", "tu"). None when unknown.
std::optional<Bureau> bureauFromName(const std::string& name);

}  // namespace burolink
