#pragma once
// Golden records of UI parameters, bridges, value lists and the logic objects: per type, the type
// whose record it extends and its own names with their kinds (A attribute, E0 plain event, E1 event
// with parameters; "!" marks a name of the base bound again to a stub of its own), and what a new
// object must hold.

#include "tests/product/registry/TypeRecordGolden.h"

namespace zantest {

inline const TypeRecordGolden kLogicTypesGolden[] = {
    {"ui:control-array", "ui:view",
     "element=A object-title-list-update=E0 object-value-list-update=E0 selected-object=A "
     "set-object-value-by-string=E1 toggle-default-value=E1",
     nullptr},
    {"ui:dynlist-value-list", "core:object", "values-changed=E0", nullptr},
    {"ui:dynlist-whats-new", "core:object", "", nullptr},
    {"ui:global-settings", "core:object",
     "drag-precision=A frames-per-second=A is-curve-drag-adds-points=A is-eq-auto-click=A "
     "is-mouse-wheel-on-lists=A mouse-wheel-precision=A radial-knob-mode=A shift-key-precision=A "
     "show-knob-labels=A show-preset-selector=A show-virtual-keyboard=A tablet-mode=A",
     nullptr},
    {"ui:min-max", "core:object", "max=A min=A scale-power=A", nullptr},
    {"ui:param-bridge", "core:object", "param=A reset=E1", nullptr},
    {"ui:param-group-selector", "core:object", "group-index=A update-group-count=E0", nullptr},
    {"ui:state-switch", "core:object", "", nullptr},
    {"ui:ui-param", "core:object",
     "bridge=A element=A group-change=E1 param-change=E1 shared-attribute-value=A",
     nullptr},
    {"ui:ui-param-converter", "core:object", "", nullptr},
    {"ui:value-list", "ui:value-list-manual",
     "group-change=E1 routing-label-show-all-groups=A value-count=A",
     nullptr},
    {"ui:value-list-manual", "core:object", "max-capacity=A update-values=E0", nullptr},
};

} // namespace zantest
