#pragma once
// Names of the VST3 codes for logs and the test host's reports. Any thread;
// each answers a static text, "unknown" for a value without a name.

#include "vst3/Base.h"

namespace Steinberg {

const char* resultName(tresult result);

namespace Vst {

const char* mediaTypeName(MediaType type);
const char* busDirectionName(BusDirection direction);
const char* busTypeName(int32 busType);
const char* sampleSizeName(int32 symbolicSampleSize);
const char* processModeName(int32 processMode);

} // namespace Vst
} // namespace Steinberg
