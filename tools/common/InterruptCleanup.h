#pragma once
// A file being written goes when a signal ends the program: every signal
// whose default action ends it and that comes from outside the code that
// runs (Ctrl-C, SIGTERM, a closed terminal, a reader gone, SIGQUIT, SIGUSR1,
// SIGUSR2, the timers' SIGALRM, SIGVTALRM and SIGPROF, the limits' SIGXCPU
// and SIGXFSZ, SIGIO, SIGSTKFLT, SIGPWR and the real-time signals). The
// handler removes the one path named last (async-signal-safe: a copy in a
// static buffer, unlink) and ends the program as the signal would have: the
// same status, a core where the default dumps one. The crash signals
// (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGABRT) keep their
// default and the sanitizers' handlers: a crash leaves the file for a look,
// and so does SIGKILL.
//
// Only a signal at its default disposition and not blocked when the command
// takes the signals over is taken: one ignored or handled by whoever
// started the tool stays so (a shell's background job, nohup), and one
// blocked stays blocked.
//
// No thread gets these signals blocked: a plug-in's thread that starts a
// program (a file chooser) would hand the block on through exec. So the
// handler may run in any thread. Outside the main thread it only passes the
// signal on to the main thread (tgkill, which takes no lock); only the main
// thread reads the path and ends the program, so naming a path (in the main
// thread, with the signals held back meanwhile) never races a handler. While
// the main thread makes the file and names it, it holds the signals back; one
// that comes meanwhile, to it or passed on, waits until the file is named. A
// wait before the making for a lease holder to let go of the replaced file
// (CSystem::openBreakingLease, up to the system's break time) lets them in:
// one ends the program there, nothing made.
//
// A SIGPIPE that another thread's own write to a closed pipe raises is not
// passed on: the write fails with EPIPE and the thread carries on, as in a
// host that ignores SIGPIPE, as hosts do: a plug-in's socket whose other end
// went is the plug-in's to handle, and no reason to end a render. A SIGPIPE
// sent to the program, or raised by the main thread's own write (the command's
// standard output a pipe whose reader went), ends it.
//
// A SIGXFSZ that any thread's own write raises (a write starting at the
// file-size limit) is let pass: the write fails with EFBIG, as it does with
// SIGXFSZ ignored, and the tool names the limit (outputFailure). One sent
// from outside ends the program as the others do.
//
// A process forked without exec (a plug-in's helper) inherits the handler:
// there each signal acts as its default, and no file is removed.
//
// Main thread of a program; a program names one file at a time.

#include "Sources/Core/Streams/FileReplacement.h"

namespace zan {

// Installs the handler for each of the signals above that is at its default
// disposition and not blocked in the calling thread, which becomes the
// thread that ends the program. Once, before a plug-in or the product
// loads, so their own handlers, installed later, stay theirs.
void takeOverInterrupts();

// Holds the signals taken over back in the calling (main) thread until
// removeOnInterrupt: called just before the file is made, so that a signal
// between its making and its naming waits. Nothing in between makes a
// thread (it would inherit the block).
void holdInterrupts();

// Removes file's temporary file on those signals from now on (none where
// no replacement is begun: nothing), then lets the calling thread take them
// again (one that waited arrives now). The folder is held through a copy of
// its descriptor until another file is named or none. A name longer than
// the buffer is not taken.
void removeOnInterrupt(const CFileReplacement& file);
// Removes nothing on a signal from now on.
void stopRemovingOnInterrupt();

// Removes no file on a signal any more once the scope ends. Declared before
// the writer whose file is named, so that the writer, gone first, removes
// its unfinished file while it is still named: a signal in between removes
// it all the same.
class CInterruptCleanupScope
{
public:
  CInterruptCleanupScope() = default;
  ~CInterruptCleanupScope() { stopRemovingOnInterrupt(); }
  CInterruptCleanupScope(const CInterruptCleanupScope&) = delete;
  CInterruptCleanupScope& operator=(const CInterruptCleanupScope&) = delete;
};

} // namespace zan
