#pragma once
// A folder renamed under a writer, at the moment it makes its file or
// opens the one it replaces: while armed, the first call of this program's
// open or openat of the kind armed for first moves the folder aside and puts
// a link to another folder at its name, as the folder's owner could between
// two of the writer's lookups, then goes on. The program's own open and
// openat (FolderMovedOnCreate.cpp) do it, in front of the C library's; a
// program using it lists that source.

#include <string>

namespace zantest {

// From now on the first call that may create a file (O_CREAT) renames
// folder to aside and links folder to other; the count starts from 0.
void moveFolderOnCreate(const std::string& folder, const std::string& aside, const std::string& other);
// The same at the first call that opens a file for writing without making
// it or following a link at its name (O_WRONLY | O_NOFOLLOW, no O_CREAT):
// the writer's look at the file it replaces, before anything is made.
void moveFolderOnOpenForWriting(const std::string& folder, const std::string& aside, const std::string& other);
void stopMovingFolder();
// How many calls of the kind armed for were reached while armed: none where
// another open (a sanitizer's) was reached in place of this one.
int creatingCallsSeen();
// Whether the move was made (both its rename and its link).
bool folderMoved();

} // namespace zantest
