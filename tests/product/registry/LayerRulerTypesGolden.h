#pragma once
// Golden records of the control surface layer and the ruler: per type, the type whose record it
// extends and its own names with their kinds (A attribute, E0 plain event, E1 event with parameters;
// "!" marks a name of the base bound again to a stub of its own), and what a new object must hold.

#include "Sources/UI/Controls/Ruler/Ruler.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceLayer.h"
#include "tests/product/registry/ViewTypesGolden.h"
#include "tests/product/registry/TypeRecordGolden.h"

#include <gtest/gtest.h>

namespace zantest {

// Point numbers from "1", colour 0, kind 0, not attached.
inline void expectFreshLayer(zan::CObject* made)
{
  auto* layer = dynamic_cast<zan::CControlSurfaceLayer*>(made);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->pointTemplate().labelBase, 49u);
  EXPECT_EQ(layer->pointTemplate().colorIndex, 0);
  EXPECT_EQ(layer->pointTemplate().kind, 0);
  EXPECT_EQ(layer->pointTemplate().filterMode, -1);
  EXPECT_EQ(layer->pointTemplate().slopeFactor, 1.0);
  EXPECT_EQ(layer->pointTemplate().isFixedX, 0);
  EXPECT_EQ(layer->pointTemplate().isFixedY, 0);
  EXPECT_EQ(layer->layerIndex(), -1);
  EXPECT_EQ(layer->surface(), nullptr);
}

// Overlapping labels hidden, the range 0 to 1 at power 1.
inline void expectFreshRuler(zan::CObject* made)
{
  expectFreshViewPart(made);
  auto* ruler = dynamic_cast<zan::CRuler*>(made);
  ASSERT_NE(ruler, nullptr);
  EXPECT_EQ(ruler->scale().isHideOverlappingLabels, 1);
  EXPECT_EQ(ruler->scale().minValue, 0.0);
  EXPECT_EQ(ruler->scale().maxValue, 1.0);
  EXPECT_EQ(ruler->scale().power, 1.0);
  EXPECT_TRUE(ruler->hairlineLengths().isEmpty());
  EXPECT_TRUE(ruler->labelViews().isEmpty());
  EXPECT_EQ(ruler->font(), nullptr);
}

inline const TypeRecordGolden kLayerRulerTypesGolden[] = {
    {"ui:control-surface-layer", "core:object",
     "base-point-num=A color=A color-swatch=A freeform-drawing-distance-threshold=A "
     "freeform-drawing-point-count=A is-balanced=A is-drag-segments=A is-editable=A is-fixed-x=A "
     "is-fixed-y=A is-hidden=A is-sorted=A is-vertical=A kind=A linked-layer=A min-distance=A "
     "min-max-x=A min-max-y=A min-max-y-alt=A",
     &expectFreshLayer},
    {"ui:ruler", "ui:view",
     "font-name=A hover-update-timer=E0 label-format=A label-shift=A label-size=A min-max=A "
     "readout-editbox-hidden=E0 readout-editbox-shown=E0 ruler-stepping=A titles-update=E0 "
     "update-hint=E0 update-ruler=E0",
     &expectFreshRuler},
};

} // namespace zantest
