#pragma once
// Golden records of the control surface layer and the ruler: per type, the type whose record it
// extends and its own names with their kinds (A attribute, E0 plain event, E1 event with parameters;
// "!" marks a name of the base bound again to a stub of its own), and what a new object must hold.

#include "tests/product/registry/ViewTypesGolden.h"
#include "tests/product/registry/TypeRecordGolden.h"

#include <gtest/gtest.h>

namespace zantest {

inline const TypeRecordGolden kLayerRulerTypesGolden[] = {
    {"ui:control-surface-layer", "core:object",
     "base-point-num=A color=A color-swatch=A freeform-drawing-distance-threshold=A "
     "freeform-drawing-point-count=A is-balanced=A is-drag-segments=A is-editable=A is-fixed-x=A "
     "is-fixed-y=A is-hidden=A is-sorted=A is-vertical=A kind=A linked-layer=A min-distance=A "
     "min-max-x=A min-max-y=A min-max-y-alt=A",
     nullptr},
    {"ui:ruler", "ui:view",
     "font-name=A hover-update-timer=E0 label-format=A label-shift=A label-size=A min-max=A "
     "readout-editbox-hidden=E0 readout-editbox-shown=E0 ruler-stepping=A titles-update=E0 "
     "update-hint=E0 update-ruler=E0",
     &expectFreshViewPart},
};

} // namespace zantest
