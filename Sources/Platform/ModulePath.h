#pragma once
// Where the module lives, in place of a bundle lookup: the shared object that
// holds a given address, found through the dynamic linker.

#include <cstddef>

namespace zan {

// The ".vst3" folder when the shared object holding `address` sits at
// <bundle>.vst3/Contents/<arch>/<name>.so, else the folder holding the shared
// object (an executable for code linked into one). No trailing "/". False
// when the linker cannot tell or `out` is too small.
bool findModuleBundlePath(const void* address, char* out, size_t size);

// The bundle identifier that stands in the build information and the name of
// the framework's author; both ours.
#define ZAN_MODULE_BUNDLE_ID "example.zandmer.audio-plugins.VST3.BrindlehallPlus"
extern const char kModuleAuthorName[];

} // namespace zan
