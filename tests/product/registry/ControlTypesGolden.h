#pragma once
// Golden records of the parameter controls: knob, knob labels, slider, controller, group controller:
// per type, the type whose record it extends and its own names with their kinds (A attribute, E0 plain
// event, E1 event with parameters; "!" marks a name of the base bound again to a stub of its own), and
// what a new object must hold.

#include "tests/product/registry/TypeRecordGolden.h"

namespace zantest {

inline const TypeRecordGolden kControlTypesGolden[] = {
    {"ui:knob", "ui:view",
     "adjust-value=E1 element=A knob-label-values-change=E0 readout-enter=E0 readout-exit=E0 "
     "window-render=E0",
     nullptr},
    {"ui:knob-labels", "ui:view", "scale-values-change=E0", nullptr},
    {"ui:param-group-controller", "core:object", "copy-group-from=E1 group-change=E1 reset-group=E0", nullptr},
    {"ui:simple-slider", "ui:view", "ui-style-shadow-hidden=A", nullptr},
    {"ui:ui-param-controller", "ui:view",
     "advance-scale=E1 advance-shift=E1 finish-scale=E0 finish-shift=E0 scale=E1 start-scale=E1 "
     "start-shift=E1 update-fps=A update-timer=E0",
     nullptr},
};

} // namespace zantest
