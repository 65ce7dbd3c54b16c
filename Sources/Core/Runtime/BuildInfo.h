#pragma once
// The product's identity constants, its build information and the other
// plain process-wide values that start-up fills.

#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/String.h"

#include <cstdint>

namespace zan {

extern const char kMakerName[];   // "Zandmer"
extern const char kGroupName[];   // "Audio Plug-Ins"
extern const char kProductName[]; // "Brindlehall Plus"
extern const char kPluginFormat[]; // "VST3"

// Pairs "key=value" joined by ";".
extern const char kBuildInfoText[];

extern CMap<CString, CString> gBuildInfo;
extern CString gAuthorName;
extern uint32_t gProcessorCount;

// Empties the map, then adds each ";" piece: its first "=" part as key, the
// second as value (the rest ignored); a repeated key takes the later value.
void parseBuildInfo(CMap<CString, CString>& map, const char* text);

} // namespace zan
