#pragma once
// A command-line tool's standard streams closed when it starts (">&-",
// "2>&-", "<&-"). The next descriptor opened takes a closed stream's number
// (the output being written, the X connection), and a line meant for the
// stream lands in that file or socket. So each tool opens /dev/null onto
// every closed one first thing in main, as well-behaved command-line
// programs do, and remembers which were closed: "*" as such a stream is
// refused as closed, not as the device it now is. Main thread, before
// anything else opens a descriptor.

#include <cstdio>

namespace zan {

// Opens /dev/null onto each of descriptors 0, 1 and 2 that is closed and
// remembers which were. -1 when done; when /dev/null could not be opened,
// 2 (as for a wrong command line) after one line on err (itself perhaps
// closed): "<program>: cannot open /dev/null as the closed standard
// input: <reason>".
int openClosedStandardStreams(const char* program, std::FILE* err);

// Whether standard descriptor fd (0, 1 or 2) was closed when
// openClosedStandardStreams ran.
bool standardStreamWasClosed(int fd);

} // namespace zan
