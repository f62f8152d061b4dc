#pragma once
// The four kinds of report the user can ask for, numbered as the menu's
// F1 to F4.

namespace burolink {

enum class ReportType { standard = 1, extended = 2, employment = 3, ssnSearch = 4 };

}  // namespace burolink
