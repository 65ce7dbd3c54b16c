#pragma once
// Golden records of core and resource types: plain objects, shared attributes, the doubler, the timer,
// fonts, image sets, the event bridge: per type, the type whose record it extends and its own names
// with their kinds (A attribute, E0 plain event, E1 event with parameters; "!" marks a name of the
// base bound again to a stub of its own), and what a new object must hold.

#include "tests/product/registry/TypeRecordGolden.h"

namespace zantest {

inline const TypeRecordGolden kCoreTypesGolden[] = {
    {"core:attr-doubler", "core:object", "value=A", nullptr},
    {"core:object", nullptr, "release-child-bridged=E1", nullptr},
    {"core:shared-attribute", "core:object", "update=E0", nullptr},
    {"core:timer", "core:object", "fps=A interval=A is-high-precision=A", nullptr},
    {"font", "core:object", "", nullptr},
    {"imageset", "core:object", "file=A", nullptr},
    {"ui:param-data", "core:object", "", nullptr},
    {"ui:state-data", "core:object", "", nullptr},
    {"ui:textview-p", "core:object", "", nullptr},
    {"ui:ui-event-bridge", "core:object", "", nullptr},
};

} // namespace zantest
