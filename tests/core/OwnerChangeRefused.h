#pragma once
// A file system that refuses to change a file's owner: while armed, every
// call of this program's fchown fails with the error given, as a network
// file system may (EIO) or the system does for an owner it will not give
// (EPERM). The program's own fchown (OwnerChangeRefused.cpp) does it, in
// front of the C library's; a program using it lists that source.

namespace zantest {

// From now on fchown fails with error; the count starts from 0.
void refuseOwnerChanges(int error);
void allowOwnerChanges();
// How many calls failed so: none where another fchown (a sanitizer's) was
// reached in place of this one.
int ownerChangesRefused();

} // namespace zantest
