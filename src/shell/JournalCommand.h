#pragma once
// burolink --journal: the last calls of the data folder's journal as a table.
#include <string>

namespace burolink {

// The last `count` calls on standard output, cut to the terminal's width
// unless `wide`; the exit status (a missing journal is no failure).
int showJournal(const std::string& folder, int count, bool wide);

}  // namespace burolink
