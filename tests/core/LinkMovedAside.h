#pragma once
// Another user's renames between two steps of a walk, made at will: while
// armed, every lookup of this program that follows links (fstatat without
// AT_SYMLINK_NOFOLLOW) finds one link moved aside, renamed to a hidden name
// in its folder for the lookup and put back after it. The program's own
// fstatat (LinkMovedAside.cpp) does it, in front of the C library's; a
// program using it lists that source.

#include <string>

namespace zantest {

// From now on the link at path is moved aside for each such lookup; the
// count starts from 0.
void moveAsideForLookups(const std::string& path);
void stopMovingAside();
// How many lookups found the armed link moved aside: none where another
// fstatat (a sanitizer's) was reached in place of this one.
int lookupsMovedAside();

} // namespace zantest
