#pragma once
// The "editor" command: the first audio effect's editor in a top-level X11
// window of its own on the current display, for trying it without a host
// program. With --screenshot the window's first frame goes into a PNG file
// and the command ends.

#include <cstdio>

namespace zan {

int runEditorCommand(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

} // namespace zan
