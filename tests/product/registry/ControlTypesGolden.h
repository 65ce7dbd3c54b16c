#pragma once
// Golden records of the parameter controls: knob, knob labels, slider, controller, group controller:
// per type, the type whose record it extends and its own names with their kinds (A attribute, E0 plain
// event, E1 event with parameters; "!" marks a name of the base bound again to a stub of its own), and
// what a new object must hold.

#include "Sources/UI/Controls/Knob.h"
#include "Sources/UI/Controls/UIParamController.h"
#include "tests/product/registry/ViewTypesGolden.h"
#include "tests/product/registry/TypeRecordGolden.h"

#include <gtest/gtest.h>

namespace zantest {

// Its drawn value is below every value, so the first one counts as a change.
inline void expectFreshKnob(zan::CObject* made)
{
  expectFreshViewPart(made);
  auto* knob = dynamic_cast<zan::CKnob*>(made);
  ASSERT_NE(knob, nullptr);
  EXPECT_EQ(knob->value(), -1.0);
  for (int32_t i = 0; i < 12; ++i) {
    EXPECT_EQ(knob->range(i).first, 0) << i;
    EXPECT_EQ(knob->range(i).last, -1) << i;
  }
  EXPECT_EQ(knob->fadeLevel(), 0.0);
  EXPECT_FALSE(knob->isFading());
  EXPECT_EQ(knob->element(), 0);
}

// One point record in its drag tracker, factors 1.0; an absent
// "sensitivity" keeps 1.0.
inline void expectFreshUIParamController(zan::CObject* made)
{
  expectFreshViewPart(made);
  auto* controller = dynamic_cast<zan::CUIParamController*>(made);
  ASSERT_NE(controller, nullptr);
  ASSERT_EQ(controller->dragInfo().pointCount(), 1);
  EXPECT_EQ(controller->dragInfo().point(0)->factorX, 1.0);
  EXPECT_EQ(controller->dragInfo().point(0)->factorY, 1.0);
  EXPECT_EQ(controller->sensitivity(), 1.0);
}

inline const TypeRecordGolden kControlTypesGolden[] = {
    {"ui:knob", "ui:view",
     "adjust-value=E1 element=A knob-label-values-change=E0 readout-enter=E0 readout-exit=E0 "
     "window-render=E0",
     &expectFreshKnob},
    {"ui:knob-labels", "ui:view", "scale-values-change=E0", &expectFreshViewPart},
    {"ui:param-group-controller", "core:object", "copy-group-from=E1 group-change=E1 reset-group=E0", nullptr},
    {"ui:simple-slider", "ui:view", "ui-style-shadow-hidden=A", &expectFreshViewPart},
    {"ui:ui-param-controller", "ui:view",
     "advance-scale=E1 advance-shift=E1 finish-scale=E0 finish-shift=E0 scale=E1 start-scale=E1 "
     "start-shift=E1 update-fps=A update-timer=E0",
     &expectFreshUIParamController},
};

} // namespace zantest
