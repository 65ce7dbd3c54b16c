#pragma once
// The state and arrangement cases of "check" for one effect class: the
// state round trip (also into a second instance), bad state bytes and a
// stream that refuses writes, and the negotiation of bus arrangements with
// getBusArrangement. Main thread.

#include "vst3/Factory.h"

#include <string>

namespace zan {

// Appends one line per case ("ok <prefix> <case>" or "FAIL …: why"); the
// number of failures.
int checkStateExchange(Steinberg::IPluginFactory* factory, const Steinberg::TUID cid,
                       Steinberg::FUnknown* hostContext, const std::string& prefix, std::string& out);

} // namespace zan
