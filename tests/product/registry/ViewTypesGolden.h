#pragma once
// Golden records of the view class chain and the view-side records (colour slot, command, state): per
// type, the type whose record it extends and its own names with their kinds (A attribute, E0 plain
// event, E1 event with parameters; "!" marks a name of the base bound again to a stub of its own), and
// what a new object must hold.

#include "Sources/UI/Views/View.h"
#include "tests/product/registry/TypeRecordGolden.h"

#include <gtest/gtest.h>

namespace zantest {

// The view part every view type starts with: both opacity pairs 1.0, no
// layout area, state data, sector map or colour record, nothing linked, the
// parent's event bridge inherited.
inline void expectFreshViewPart(zan::CObject* made)
{
  auto* view = dynamic_cast<zan::CView*>(made);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->opacity(), 1.0);
  EXPECT_EQ(view->effectiveOpacity(), 1.0);
  EXPECT_EQ(view->drawOpacity(), 1.0);
  EXPECT_EQ(view->effectiveDrawOpacity(), 1.0);
  EXPECT_EQ(view->area(), nullptr);
  EXPECT_EQ(view->stateData(), nullptr);
  EXPECT_EQ(view->sectorMap(), nullptr);
  EXPECT_EQ(view->colors(), nullptr);
  EXPECT_EQ(view->sharedData(), nullptr);
  EXPECT_EQ(view->parentViewObject(), nullptr);
  EXPECT_TRUE(view->dirtyRects().isEmpty());
  EXPECT_TRUE(view->children.isEmpty());
  EXPECT_FALSE(view->isDisabled());
  EXPECT_FALSE(view->isPrepared());
  EXPECT_TRUE(view->getFullName().isEmpty());
  // The object part: the parent's event bridge, nothing else set.
  EXPECT_EQ(view->inheritBridge, 1);
  EXPECT_EQ(view->parent, nullptr);
  EXPECT_EQ(view->readOnly, 0);
}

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
     "render-tick=E0 request-view-area-updates=E0 scroller-height=A scroller-width=A set-state=E1 spread=A timer=E0 "
     "unset-state=E1 width=A",
     &expectFreshViewPart},
    {"ui:view-color-slot", "core:object", "", nullptr},
    {"ui:view-command", "core:object", "", nullptr},
    {"ui:view-state", "core:object", "", nullptr},
};

} // namespace zantest
