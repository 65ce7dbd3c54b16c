#pragma once
// The "check" command: conventions that real Linux hosts rely on when they
// scan and instantiate a module, checked through the published calls. So
// far the factory record, the class records (every form the factory
// offers) and each audio effect's bus information. Main thread.

#include "vst3/Factory.h"

#include <string>

namespace zan {

// Appends one line per finding to out ("ok <what>" or "FAIL <what>: why");
// the number of failures.
int checkConventions(Steinberg::IPluginFactory* factory, Steinberg::FUnknown* hostContext, std::string& out);

} // namespace zan
