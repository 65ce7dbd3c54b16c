#pragma once
// The process cases of "check": one effect class rendered as hosts drive it
// (calls of 0 samples, the switches toggled, every rate from 22050 to
// 384000 Hz, blocks of 1 to 4096 and random ones, 32- and 64-bit samples),
// each a fresh instance rendering an impulse for about a second. Main
// thread.

#include "vst3/Factory.h"

#include <string>
#include <vector>

namespace zan {

// Appends one line per case ("ok <prefix> <case>" or "FAIL …: why"); the
// number of failures.
int checkProcessing(Steinberg::IPluginFactory* factory, const Steinberg::TUID cid, Steinberg::FUnknown* hostContext,
                    const std::string& prefix, std::string& out);

// A render of an impulse passes when every sample is finite and at most 16
// in magnitude, and the last quarter peaks lower than the rest (or is
// silent); why names the fault otherwise.
bool renderDecays(const std::vector<std::vector<double>>& samples, std::string& why);

} // namespace zan
