#pragma once
// Golden records of the view class chain and the view-side records (colour slot, command, state): per
// type, the type whose record it extends and its own names with their kinds (A attribute, E0 plain
// event, E1 event with parameters; "!" marks a name of the base bound again to a stub of its own), and
// what a new object must hold.

#include "tests/product/registry/TypeRecordGolden.h"

namespace zantest {

inline const TypeRecordGolden kViewTypesGolden[] = {
    {"ui:view", "core:object",
     "alignment-h=A alignment-v=A blur=E0 close-window=E0 color=A compact-height=A compact-width=A "
     "debug-area=A draw-opacity=A drop-files=E1 dynamic-palette-updated=E0 focus=E1 gradient-timer=E0 "
     "height=A image-set=A image-set-range=A inline-alignment-h=A inline-alignment-v=A inner-border=A "
     "is-click-through=A is-disabled=A is-gradient-animated=A is-hidden=A is-inline-vertical=A "
     "is-new-inline-row=A is-visible=A key-press=E1 key-release=E1 max-height=A max-width=A "
     "min-height=A min-ratio-x=A min-ratio-y=A min-width=A minimize-window=E0 mouse-cancel=E0 "
     "mouse-cancel-r=E0 mouse-enter=E0 mouse-enter-top=E0 mouse-exit=E0 mouse-exit-top=E0 "
     "mouse-move=E1 mouse-press=E1 mouse-press-r=E1 mouse-release=E1 mouse-release-r=E1 "
     "mouse-top-exit=E0 mouse-wheel=E1 mouse-xbutton-press=E1 mouse-xbutton-release=E1 offset-x=A "
     "offset-y=A opacity=A opaque-border=A outer-border=A placement=A popup-closed=E0 "
     "popup-created=E1 popup-result=E1 popup-toggle=E1 pre-close-window=E1 ratio-x=A ratio-y=A "
     "request-view-area-updates=E0 scroller-height=A scroller-width=A set-state=E1 spread=A timer=E0 "
     "unset-state=E1 width=A",
     nullptr},
    {"ui:view-color-slot", "core:object", "", nullptr},
    {"ui:view-command", "core:object", "", nullptr},
    {"ui:view-state", "core:object", "", nullptr},
};

} // namespace zantest
