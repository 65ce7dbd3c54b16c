#pragma once
// A file being written goes when a signal ends the program: Ctrl-C
// (SIGINT), SIGTERM, a closed terminal (SIGHUP) or a reader gone (SIGPIPE).
// The handler removes the one path named last (async-signal-safe: a copy in
// a static buffer, unlink) and ends the program as the signal would have.
// A signal the program started with ignored stays ignored, as a shell's
// background job and nohup expect. A signal goes to any thread that does not
// block it, and a plug-in or the product makes threads of its own; so the
// command holds the signals back before any thread is made (each inherits
// the block), and only the main thread takes them again, once the file it
// makes is named. Main thread of a program; a program names one file at a
// time.

#include "Sources/Core/Runtime/String.h"

namespace zan {

// Installs the handlers for the signals not ignored and holds them back in
// the calling thread and every thread it makes from now on (a signal
// waits).
void holdInterrupts();

// Removes path on those signals from now on (empty: nothing), then lets the
// calling thread take them again (one that waited arrives now), those it
// held back when holdInterrupts was called excepted. A path longer than the
// buffer is not taken.
void removeOnInterrupt(const CString& path);

} // namespace zan
