#pragma once

namespace burolink {

// Work that must not be lost when a termination signal ends the program in
// the middle of an operation, such as the bytes of a report still held in
// memory: the emergency shutdown runs these after the hang-up, before the
// stack unwinds. Nothing here runs inside a signal handler.
// The report's outputs keep their bytes here as well as in their destructor:
// here they are on disk before anything unwinds, so a throw that ends the
// process at once (through a frame that may not throw) cannot lose them.
namespace shutdownhooks {

using Action = void (*)(void* context);

// At most this many at once; an action beyond them is not kept.
constexpr int capacity = 8;

// Adds an action for this context; the same context again replaces it.
// False when all places are taken.
bool add(Action action, void* context);
// Forgets the action of this context (nothing when it has none).
void remove(void* context);
// Runs every action once, the newest first, and forgets them all.
void runAll();

}  // namespace shutdownhooks

}  // namespace burolink
