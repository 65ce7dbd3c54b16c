#pragma once
// Golden records of selectors, the scroller bar and the colour picker: per type, the type whose record
// it extends and its own names with their kinds (A attribute, E0 plain event, E1 event with
// parameters; "!" marks a name of the base bound again to a stub of its own), and what a new object
// must hold.

#include "Sources/UI/Controls/ScrollerBar.h"
#include "Sources/UI/Controls/Selector.h"
#include "tests/product/registry/ViewTypesGolden.h"
#include "tests/product/registry/TypeRecordGolden.h"

#include <gtest/gtest.h>

namespace zantest {

// No active button applied yet: -2, not -1 (none).
inline void expectFreshSelector(zan::CObject* made)
{
  expectFreshViewPart(made);
  auto* selector = dynamic_cast<zan::CSelector*>(made);
  ASSERT_NE(selector, nullptr);
  EXPECT_EQ(selector->activeButton(), -2);
  EXPECT_EQ(selector->buttonCount(), 0);
}

// A full-length thumb at 0, no part hovered or dragged.
inline void expectFreshScrollerBar(zan::CObject* made)
{
  expectFreshViewPart(made);
  auto* bar = dynamic_cast<zan::CScrollerBar*>(made);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->offset(), 0.0);
  EXPECT_EQ(bar->ratio(), 1.0);
  EXPECT_EQ(bar->thumbStart(), 0.0);
  EXPECT_EQ(bar->thumbSize(), 1.0);
  EXPECT_EQ(bar->hoverPart(), -1);
  EXPECT_EQ(bar->draggedPart(), -1);
  EXPECT_EQ(bar->snapshotIndex(), 0);
  EXPECT_EQ(bar->dragInfo().pointCount(), 1);
}

inline const TypeRecordGolden kSelectorTypesGolden[] = {
    {"ui:color-picker", "ui:view",
     "brightness-update=E0 color-index-update=E0 color-readout-changed=E0 contrast-update=E0 "
     "enabled-update=E0 opacity-update=E0 palette-updated-from-param=E0 update-timer=E0",
     &expectFreshViewPart},
    {"ui:scroller-bar", "ui:view",
     "change-ratio-by=E1 scroll-start=E1 scroll-step-size=A scroll-stop=E0 scroll-timer=E0 "
     "scrolled-view-changed=E0 switch-snapshot=E0 update-scroller=E0",
     &expectFreshScrollerBar},
    {"ui:selector-fps", "ui:view",
     "active-button=A button-cancelled-r=E1 button-enter=E1 button-exit=E1 button-pressed-r=E1 "
     "button-released=E1 button-released-r=E1 button-xbutton=E1 rebuild-buttons=E0 value=A",
     &expectFreshSelector},
    {"ui:selector-scale", "ui:view", "scale=A scale-usesr=A scale2=A select-scale=E1", &expectFreshViewPart},
};

} // namespace zantest
