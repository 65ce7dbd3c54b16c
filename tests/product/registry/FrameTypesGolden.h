#pragma once
// Golden records of frames, buttons and the basic views: per type, the type whose record it extends
// and its own names with their kinds (A attribute, E0 plain event, E1 event with parameters; "!" marks
// a name of the base bound again to a stub of its own), and what a new object must hold.

#include "Sources/UI/Controls/ButtonAB.h"
#include "Sources/UI/Controls/ColorFill.h"
#include "Sources/UI/Controls/Frame.h"
#include "tests/product/registry/ViewTypesGolden.h"
#include "tests/product/registry/TypeRecordGolden.h"

#include <gtest/gtest.h>

namespace zantest {

// Borders and centre until init reads them; the first prepare lays out.
inline void expectFreshFrame(zan::CObject* made)
{
  expectFreshViewPart(made);
  auto* frame = dynamic_cast<zan::CFrame*>(made);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->hasBorders());
  EXPECT_TRUE(frame->hasCenter());
  EXPECT_TRUE(frame->needsLayout());
}

// The frame part, the update handler's two disable flags set, inactive.
inline void expectFreshButton(zan::CObject* made)
{
  expectFreshFrame(made);
  auto* button = dynamic_cast<zan::CButton*>(made);
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->isActive());
  EXPECT_FALSE(button->isPushed());
  EXPECT_EQ(button->active, 0);
  EXPECT_EQ(button->disableWhenAbsent, 1);
  EXPECT_EQ(button->disableWhenInactive, 1);
}

inline void expectFreshButtonAB(zan::CObject* made)
{
  expectFreshButton(made);
  auto* button = dynamic_cast<zan::CButtonAB*>(made);
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isA());
}

// An opaque fill colour without a ramp yet.
inline void expectFreshColorFill(zan::CObject* made)
{
  expectFreshViewPart(made);
  auto* fill = dynamic_cast<zan::CColorFill*>(made);
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->fillColor().getOpacity(), 1.0);
  EXPECT_EQ(fill->fillColor().getRamp(), nullptr);
}

inline const TypeRecordGolden kFrameTypesGolden[] = {
    {"ui:button-ab", "ui:button-base", "copy-button-ready=E0", &expectFreshButtonAB},
    {"ui:button-base", "ui:frame-base",
     "image-set-index=A is-active=A is-item-list-empty=A is-temp-pushed=A item-list-updated=E0 "
     "popup-toggle-check-press=E1 popup-toggle-check-release=E0 selected-item=A shared-attr-toggle=E0 "
     "title=A ui-style-shadow-hidden=A",
     &expectFreshButton},
    {"ui:color-fill", "ui:view", "", &expectFreshColorFill},
    {"ui:frame-base", "ui:view", "caption-changed=E0", &expectFreshFrame},
    {"ui:gradient-base", "ui:view", "", &expectFreshViewPart},
    {"ui:mouse-move-notifier", "ui:view", "", &expectFreshViewPart},
    {"ui:picture", "ui:view", "", &expectFreshViewPart},
    {"ui:ruler-area", "ui:view", "", &expectFreshViewPart},
    {"ui:shadow", "ui:frame-base", "", &expectFreshFrame},
    {"ui:spotlight-base", "ui:view", "", &expectFreshViewPart},
    {"ui:status-line-controller", "ui:frame-base", "", &expectFreshFrame},
    {"ui:win-error-message", "ui:frame-base", "copy-to-clipboard=E0", &expectFreshFrame},
    {"ui:window-drag", "ui:frame-base", "", &expectFreshFrame},
};

} // namespace zantest
