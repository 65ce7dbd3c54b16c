#pragma once
// The "info" command: what a host learns of a module without processing it.
// The factory record; every class; and for each audio effect class an
// instance's busses, parameters, units and program lists, read through the
// published calls. Counts a plug-in reports are believed up to a limit per
// list (the rest is summed up in one line). Main thread.

#include "Sources/Core/Runtime/Error.h"
#include "vst3/Factory.h"

#include <string>

namespace zan {

// Appends the text to out; a failure (an instance that cannot be made)
// names the step in its first line, out keeping what came before.
[[nodiscard]] CError* printInfo(Steinberg::IPluginFactory* factory, Steinberg::FUnknown* hostContext, std::string& out);

} // namespace zan
