#pragma once
// Golden records of audio-side types: definitions, converters, filter generators, registries and the
// module definitions: per type, the type whose record it extends and its own names with their kinds (A
// attribute, E0 plain event, E1 event with parameters; "!" marks a name of the base bound again to a
// stub of its own), and what a new object must hold.

#include "tests/product/registry/TypeRecordGolden.h"

namespace zantest {

inline const TypeRecordGolden kAudioTypesGolden[] = {
    {"audio:audio-env", "core:object", "", nullptr},
    {"audio:cctable", "core:object", "", nullptr},
    {"audio:cvt-bw", "core:object", "", nullptr},
    {"audio:cvt-enum", "core:object", "is-boolean=A state-names=A", nullptr},
    {"audio:cvt-freq", "core:object", "", nullptr},
    {"audio:cvt-gain", "core:object", "", nullptr},
    {"audio:cvt-percent", "core:object", "", nullptr},
    {"audio:cvt-real", "core:object", "", nullptr},
    {"audio:cvt-text", "core:object", "", nullptr},
    {"audio:cvt-time", "core:object", "", nullptr},
    {"audio:ext-param", "core:object", "", nullptr},
    {"audio:ext-param-list", "core:object", "", nullptr},
    {"audio:fltgen-array", "core:object", "", nullptr},
    {"audio:fltgen-array-item", "core:object", "", nullptr},
    {"audio:fltgen-bypass", "core:object", "", nullptr},
    {"audio:fltgen-magnus", "core:object", "", nullptr},
    {"audio:fltgen-rbj", "core:object", "", nullptr},
    {"audio:modAbsBias", "core:object", "", nullptr},
    {"audio:modBrReverb", "core:object", "", nullptr},
    {"audio:modBypass", "core:object", "", nullptr},
    {"audio:modDiffusor", "core:object", "", nullptr},
    {"audio:modDualMono", "core:object", "", nullptr},
    {"audio:modFilterIIR", "core:object", "", nullptr},
    {"audio:modGain", "core:object", "", nullptr},
    {"audio:modNode", "core:object", "", nullptr},
    {"audio:modOutput", "core:object", "", nullptr},
    {"audio:modSatThrust", "core:object", "", nullptr},
    {"audio:param", "core:object", "", nullptr},
    {"audio:param-alloc", "core:object", "", nullptr},
    {"audio:param-collector", "core:object", "", nullptr},
    {"audio:param-filter-bypass-group-solo", "core:object", "", nullptr},
    {"audio:param-filter-mb", "core:object", "", nullptr},
    {"audio:param-registry", "core:object", "", nullptr},
    {"audio:param-remap", "core:object", "", nullptr},
    {"audio:param-shared-storage", "core:object", "", nullptr},
    {"audio:process-bypass-state", "core:object", "", nullptr},
    {"audio:process-def", "core:object", "", nullptr},
    {"audio:process-link", "core:object", "", nullptr},
    {"audio:viz-collector", "core:object", "", nullptr},
};

} // namespace zantest
