#pragma once
// Golden records of UI parameters, bridges, value lists and the logic objects: per type, the type
// whose record it extends and its own names with their kinds (A attribute, E0 plain event, E1 event
// with parameters; "!" marks a name of the base bound again to a stub of its own), and what a new
// object must hold.

#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Lists/DynList.h"
#include "Sources/UI/Logic/ControlArray.h"
#include "Sources/UI/Logic/ParamBridge.h"
#include "Sources/UI/Logic/UIParamConverter.h"
#include "tests/product/registry/ViewTypesGolden.h"
#include "tests/product/registry/TypeRecordGolden.h"

#include <gtest/gtest.h>

namespace zantest {

inline void expectFreshGlobalSettings(zan::CObject* made)
{
  auto* settings = dynamic_cast<zan::CGlobalSettings*>(made);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->dragPrecision, 0.0);
  EXPECT_EQ(settings->mouseWheelPrecision, 0.0);
  EXPECT_EQ(settings->shiftKeyPrecision, 0.0);
  EXPECT_TRUE(settings->isCurveDragAddsPoints);
  EXPECT_TRUE(settings->showKnobLabels);
  EXPECT_TRUE(settings->showVirtualKeyboard);
  EXPECT_FALSE(settings->showPresetSelector);
  EXPECT_EQ(settings->framesPerSecond, 0);
}

inline void expectFreshParamBridge(zan::CObject* made)
{
  auto* bridge = dynamic_cast<zan::CParamBridge*>(made);
  ASSERT_NE(bridge, nullptr);
  EXPECT_EQ(bridge->getListenId(), 0xFFFFFFFFu);
  EXPECT_EQ(bridge->getUndoId(), 0xFFFFFFFFu);
}

inline void expectFreshControlArray(zan::CObject* made)
{
  expectFreshViewPart(made);
  auto* array = dynamic_cast<zan::CControlArray*>(made);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->selectedObject(), -1);
  EXPECT_EQ(array->active, 0);
  EXPECT_EQ(array->disableWhenAbsent, 1);
  EXPECT_EQ(array->disableWhenInactive, 1);
}

// A list that keeps the defaults: root list 0 under list -1, all bits
// otherwise, no selection.
inline void expectFreshDynListDefaults(zan::CObject* made)
{
  auto* list = dynamic_cast<zan::CDynList*>(made);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->getListItemFlags(-1, 0), 0);
  EXPECT_EQ(uint32_t(list->getListItemFlags(3, 0)), 0xFFFFFFFFu);
  EXPECT_EQ(uint32_t(list->getListSelection(0)), 0xFFFFFFFFu);
  EXPECT_TRUE(list->itemCache.isEmpty());
}

inline void expectFreshUIParamConverter(zan::CObject* made)
{
  auto* converter = dynamic_cast<zan::CUIParamConverter*>(made);
  ASSERT_NE(converter, nullptr);
  EXPECT_FALSE(converter->isInteger());
  EXPECT_FALSE(converter->isIgnoreNegative());
  EXPECT_FALSE(converter->hasDeclaredParams());
}

inline const TypeRecordGolden kLogicTypesGolden[] = {
    {"ui:control-array", "ui:view",
     "element=A object-title-list-update=E0 object-value-list-update=E0 selected-object=A "
     "set-object-value-by-string=E1 toggle-default-value=E1",
     &expectFreshControlArray},
    {"ui:dynlist-value-list", "core:object", "values-changed=E0", nullptr},
    {"ui:dynlist-whats-new", "core:object", "", &expectFreshDynListDefaults},
    {"ui:global-settings", "core:object",
     "drag-precision=A frames-per-second=A is-curve-drag-adds-points=A is-eq-auto-click=A "
     "is-mouse-wheel-on-lists=A mouse-wheel-precision=A radial-knob-mode=A shift-key-precision=A "
     "show-knob-labels=A show-preset-selector=A show-virtual-keyboard=A tablet-mode=A",
     &expectFreshGlobalSettings},
    {"ui:min-max", "core:object", "max=A min=A scale-power=A", nullptr},
    {"ui:param-bridge", "core:object", "param=A reset=E1", &expectFreshParamBridge},
    {"ui:param-group-selector", "core:object", "group-index=A update-group-count=E0", nullptr},
    {"ui:state-switch", "core:object", "", nullptr},
    {"ui:ui-param", "core:object",
     "bridge=A element=A group-change=E1 param-change=E1 shared-attribute-value=A",
     nullptr},
    {"ui:ui-param-converter", "core:object", "", &expectFreshUIParamConverter},
    {"ui:value-list", "ui:value-list-manual",
     "group-change=E1 routing-label-show-all-groups=A value-count=A",
     nullptr},
    {"ui:value-list-manual", "core:object", "max-capacity=A update-values=E0", nullptr},
};

} // namespace zantest
