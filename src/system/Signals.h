#pragma once
// Signals, turned into flags that the idle wait acts on, so the program never
// does real work inside a handler.
//
// SIGTERM, SIGHUP, SIGINT and every other signal whose default ends the
// process (SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGPWR, the real-time ones ...)
// ask for an emergency shutdown at the next idle (hang up, unwind to the
// entry, restore the terminal, exit with 128 + the signal number). SIGWINCH
// asks the terminal to redraw. SIGPIPE and SIGXFSZ are ignored (a printer command that died or a
// file-size limit is an I/O error, not the end of the program). A crash
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGSYS)
// restores the terminal's line settings before the process dies the default
// way.
#include <termios.h>

#include <cstddef>

namespace burolink {

namespace signals {

// Installs every handler; call before the terminal is taken over, so that
// ncurses keeps its hands off these signals. False when the self-pipe could
// not be made.
bool install();

// The read end of the self-pipe: readable once a signal came. -1 before install.
int wakeFd();
void drainWake();

// The signal that asked for the shutdown, 0 when none did.
int pendingTermination();
// How many termination signals came (a second one insists).
int terminationsReceived();
// Asks for the shutdown from code (the terminal hung up without a SIGHUP).
void requestTermination(int signalNumber);

// True once per burst of SIGWINCH.
bool takeResize();
bool resizePending();

// What a crash does to the terminal: restore these line settings on fd and
// write these bytes (attributes off, cursor shown). Copied; bytes beyond
// the internal buffer are cut.
void setCrashRestore(int fd, const termios& original, const char* bytes, std::size_t length);
void clearCrashRestore();

}  // namespace signals

}  // namespace burolink
