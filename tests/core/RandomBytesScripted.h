#pragma once
// The system's random source made predictable, so a test can take the
// names a writer will try: while armed, the k-th call (from 0) of this
// program's getrandom fills its buffer with the byte k + 1. The program's
// own getrandom (RandomBytesScripted.cpp) does it, in front of the C
// library's; a program using it lists that source.

namespace zantest {

// From now on getrandom answers as above; the count starts from 0.
void scriptRandomBytes();
void stopScriptingRandomBytes();
// How many calls were answered so.
int randomBytesScripted();

} // namespace zantest
