#pragma once
// The process-wide registry of the names of running threads, keyed by their
// pthread handle. Start-up calls setupThreadNames() before any thread starts
// and teardownThreadNames() at exit; without that the first setThreadName sets
// the registry up and registers its teardown at exit.

#include "Sources/Core/Runtime/String.h"

#include <pthread.h>

namespace zan {

void setupThreadNames();
// Frees the map; names set later set it up again.
void teardownThreadNames();
// Sets the registry up unless it is; for owners of globals whose teardown at
// exit still removes names, so that the registry outlives them.
void useThreadNames();

void setThreadName(pthread_t thread, const CString& name);
void removeThreadName(pthread_t thread);
// The registered name, or the empty string.
CString getThreadName(pthread_t thread);

} // namespace zan
