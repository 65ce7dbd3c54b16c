#pragma once
// Golden records of frames, buttons and the basic views: per type, the type whose record it extends
// and its own names with their kinds (A attribute, E0 plain event, E1 event with parameters; "!" marks
// a name of the base bound again to a stub of its own), and what a new object must hold.

#include "Sources/UI/Controls/ButtonAB.h"
#include "tests/product/registry/ViewTypesGolden.h"
#include "tests/product/registry/TypeRecordGolden.h"

#include <gtest/gtest.h>

namespace zantest {

inline void expectFreshButtonAB(zan::CObject* made)
{
  expectFreshViewPart(made);
  auto* button = dynamic_cast<zan::CButtonAB*>(made);
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isA());
}

inline const TypeRecordGolden kFrameTypesGolden[] = {
    {"ui:button-ab", "ui:button-base", "copy-button-ready=E0", &expectFreshButtonAB},
    {"ui:button-base", "ui:frame-base",
     "image-set-index=A is-active=A is-item-list-empty=A is-temp-pushed=A item-list-updated=E0 "
     "popup-toggle-check-press=E1 popup-toggle-check-release=E0 selected-item=A shared-attr-toggle=E0 "
     "title=A ui-style-shadow-hidden=A",
     &expectFreshViewPart},
    {"ui:color-fill", "ui:view", "", &expectFreshViewPart},
    {"ui:frame-base", "ui:view", "caption-changed=E0", &expectFreshViewPart},
    {"ui:gradient-base", "ui:view", "", &expectFreshViewPart},
    {"ui:mouse-move-notifier", "ui:view", "", &expectFreshViewPart},
    {"ui:picture", "ui:view", "", &expectFreshViewPart},
    {"ui:ruler-area", "ui:view", "", &expectFreshViewPart},
    {"ui:shadow", "ui:frame-base", "", &expectFreshViewPart},
    {"ui:spotlight-base", "ui:view", "", &expectFreshViewPart},
    {"ui:status-line-controller", "ui:frame-base", "", &expectFreshViewPart},
    {"ui:win-error-message", "ui:frame-base", "copy-to-clipboard=E0", &expectFreshViewPart},
    {"ui:window-drag", "ui:frame-base", "", &expectFreshViewPart},
};

} // namespace zantest
