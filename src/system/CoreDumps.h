#pragma once
// The program holds the bureau passwords in memory: no core file and no
// debugger of the same user may read them.

namespace burolink {

// Makes the process non-dumpable and its core size limit zero. False when
// the kernel refused either.
bool forbidCoreDumps();

}  // namespace burolink
