#pragma once
// Golden records of the control surface: per type, the type whose record it extends and its own names
// with their kinds (A attribute, E0 plain event, E1 event with parameters; "!" marks a name of the
// base bound again to a stub of its own), and what a new object must hold.

#include "Sources/UI/Controls/Surface/ControlSurface.h"
#include "tests/product/registry/ViewTypesGolden.h"
#include "tests/product/registry/TypeRecordGolden.h"

#include <gtest/gtest.h>

namespace zantest {

// No point referenced anywhere, the pointer outside, the shadow hidden
// until the style shows it, the sweep's bandwidth 0.5.
inline void expectFreshControlSurface(zan::CObject* made)
{
  expectFreshViewPart(made);
  auto* surface = dynamic_cast<zan::CControlSurface*>(made);
  ASSERT_NE(surface, nullptr);
  using Ref = zan::CControlSurfaceStructs::CPointRef;
  const Ref* refs[] = {&surface->hoveredPoint, &surface->dragTargetPoint, &surface->readoutPoint(),
                       &surface->pendingReadoutPoint(), &surface->sweep().sweptPoint};
  for (const Ref* ref : refs) {
    EXPECT_EQ(ref->layer, -1);
    EXPECT_EQ(ref->point, -1);
  }
  EXPECT_TRUE(surface->draggedPoints.empty());
  EXPECT_TRUE(surface->isPointerOutside);
  EXPECT_TRUE(surface->isShadowHidden());
  EXPECT_EQ(surface->sweep().rememberedBandwidth, 0.5);
  EXPECT_EQ(surface->sweep().tempPointFilterMode, -1);
  EXPECT_EQ(surface->sweep().savedLayer, -1);
}

inline const TypeRecordGolden kSurfaceTypesGolden[] = {
    {"ui:control-surface", "ui:view",
     "auto-scroll-timer=E0 colorized-bands-enable=A copy-group=E1 csv-load=E0 csv-save=E0 "
     "disable-freeform-drawing=E0 file-dialog-failed=E1 freq-notify-timer=E0 is-band-hiding-enabled=A is-crosshair-shown=A "
     "is-glued-mode=A is-slider-mode=A min-max-update=E1 perform-csv-load=E1 perform-csv-save=E1 "
     "reset=E1 sel-next=E0 sel-prev=E0 toggle-freeform-drawing=E1 ui-style-shadow-hidden=A "
     "unhold-timer=E0 update-exported-readouts=E0 update-fps=A update-timer=E0 dynamic-palette-updated=E0!",
     &expectFreshControlSurface},
};

} // namespace zantest
