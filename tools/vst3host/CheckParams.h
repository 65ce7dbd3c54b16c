#pragma once
// The parameter cases of "check": each parameter's record, the text round
// trip of every automatable parameter, the units and their program lists,
// and a program switch by value through the program-change parameter. One
// fresh instance of one effect class. Main thread.

#include "vst3/Factory.h"

#include <string>

namespace zan {

// Appends one line per case ("ok <prefix> <case>" or "FAIL …: why"); the
// number of failures.
int checkParameters(Steinberg::IPluginFactory* factory, const Steinberg::TUID cid, Steinberg::FUnknown* hostContext,
                    const std::string& prefix, std::string& out);

} // namespace zan
