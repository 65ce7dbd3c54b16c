#pragma once
// A file system that refuses to change a file's owner: while armed, calls of
// this program's fchown fail with the errors given, as a network file system
// may (EIO) or the system does for an owner or group it will not give (EPERM,
// EINVAL). The program's own fchown (OwnerChangeRefused.cpp) does it, in
// front of the C library's; a program using it lists that source.

#include <vector>

namespace zantest {

// From now on fchown fails with error; the count starts from 0.
void refuseOwnerChanges(int error);
// From now on the n-th call answers errors[n] (0: the system's own change),
// the calls past the list as its last; the count starts from 0.
void refuseOwnerChanges(const std::vector<int>& errors);
void allowOwnerChanges();
// How many calls failed so: none where another fchown (a sanitizer's) was
// reached in place of this one.
int ownerChangesRefused();

} // namespace zantest
