#pragma once
// Golden records of the text view, the read-outs, the caption and the last-check date: per type, the
// type whose record it extends and its own names with their kinds (A attribute, E0 plain event, E1
// event with parameters; "!" marks a name of the base bound again to a stub of its own), and what a
// new object must hold.

#include "tests/product/registry/ViewTypesGolden.h"
#include "tests/product/registry/TypeRecordGolden.h"

#include <gtest/gtest.h>

namespace zantest {

inline const TypeRecordGolden kTextTypesGolden[] = {
    {"ui:caption", "ui:view", "font-name=A text-alignment=A text-alignment-v=A text-color=A title=A", &expectFreshViewPart},
    {"ui:last-check-date", "ui:textview", "check=E0", &expectFreshViewPart},
    {"ui:readout", "ui:textview", "element=A", &expectFreshViewPart},
    {"ui:readout-alt", "ui:view",
     "copy=E0 cursor-timer=E0 element=A font-name=A paste=E0 text-alignment=A text-alignment-v=A "
     "text-color=A title=A virtual-keyboard-press=E1",
     &expectFreshViewPart},
    {"ui:textview", "ui:view",
     "auto-click=E1 copy=E0 cursor-timer=E0 editbox-text-changed=E1 editbox-timer=E0 font-name=A "
     "is-paragraph-hoverable=A is-paragraph-selectable=A is-text-wrapped=A line-height-modifier=A "
     "max-text-height=A paragraph-hover-color=A paragraph-select-color=A "
     "paragraph-select-text-color=A paragraph-spacing=A paste=E0 text-alignment=A text-alignment-v=A "
     "text-color=A text-color1=A text-color2=A text-source-update=E0 title=A "
     "virtual-keyboard-press=E1",
     &expectFreshViewPart},
};

} // namespace zantest
