/*
 * Defines the product's identity strings, its build-information text and the process-wide values
 * that start-up fills, plus the parser that turns ";"-separated "key=value" pairs into a map.
 */
#include "Sources/Core/Runtime/BuildInfo.h"

#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/Platform/ModulePath.h"

namespace zan {

const char kMakerName[] = "Zandmer";
const char kGroupName[] = "Audio Plug-Ins";
const char kProductName[] = "Brindlehall Plus";
const char kPluginFormat[] = "VST3";

// The module is built for Linux on x86-64 only.
const char kBuildInfoText[] = "_build-arch-list=x86_64;"
                              "_build-plat=gcc-linux64;"
                              "_bundle-id=" ZAN_MODULE_BUNDLE_ID ";"
                              "_is-release-version=true;"
                              "_plugin-format=VST3";

CMap<CString, CString> gBuildInfo;
CString gAuthorName;
uint32_t gProcessorCount = 0;

void parseBuildInfo(CMap<CString, CString>& map, const char* text)
{
  // The map is emptied first, so a null text leaves it empty instead of keeping earlier pairs.
  map.clear();
  if (!text)
    return;
  CStringArray pieces;
  CString(text).split(pieces, ';', true, true);
  for (int32_t i = 0; i < pieces.count(); ++i) {
    CStringArray parts;
    pieces[i].split(parts, '=', true, true);
    if (parts.count() == 0)
      continue;
    // A piece with a single part gets an empty value, and findOrAdd reuses an existing entry, so a
    // repeated key ends up with the later value.
    map.findOrAdd(parts[0])->value = parts.count() > 1 ? parts[1] : CString();
  }
}

} // namespace zan
