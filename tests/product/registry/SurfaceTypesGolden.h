#pragma once
// Golden records of the control surface: per type, the type whose record it extends and its own names
// with their kinds (A attribute, E0 plain event, E1 event with parameters; "!" marks a name of the
// base bound again to a stub of its own), and what a new object must hold.

#include "tests/product/registry/TypeRecordGolden.h"

namespace zantest {

inline const TypeRecordGolden kSurfaceTypesGolden[] = {
    {"ui:control-surface", "ui:view",
     "auto-scroll-timer=E0 colorized-bands-enable=A copy-group=E1 csv-load=E0 csv-save=E0 "
     "disable-freeform-drawing=E0 freq-notify-timer=E0 is-band-hiding-enabled=A is-crosshair-shown=A "
     "is-glued-mode=A is-slider-mode=A min-max-update=E1 perform-csv-load=E1 perform-csv-save=E1 "
     "reset=E1 sel-next=E0 sel-prev=E0 toggle-freeform-drawing=E1 ui-style-shadow-hidden=A "
     "unhold-timer=E0 update-exported-readouts=E0 update-fps=A update-timer=E0 dynamic-palette-updated=E0!",
     nullptr},
};

} // namespace zantest
