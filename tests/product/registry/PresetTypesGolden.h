#pragma once
// Golden records of presets, palettes and the style: per type, the type whose record it extends and
// its own names with their kinds (A attribute, E0 plain event, E1 event with parameters; "!" marks a
// name of the base bound again to a stub of its own), and what a new object must hold.

#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Presets/DynListPresets.h"
#include "Sources/UI/Presets/PluginControl.h"
#include "Sources/UI/Presets/PresetManager.h"
#include "tests/product/registry/FrameTypesGolden.h"
#include "tests/product/registry/TypeRecordGolden.h"

#include <gtest/gtest.h>

namespace zantest {

// Listens to no registry; its requests are numbered from 0.
inline void expectFreshPresetManager(zan::CObject* made)
{
  expectFreshFrame(made);
  auto* manager = dynamic_cast<zan::CPresetManager*>(made);
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->registryListenId(), 0xFFFFFFFFu);
  EXPECT_EQ(manager->requests().count(), 0);
  EXPECT_EQ(manager->requests().create().id, 0u);
  EXPECT_EQ(manager->requests().create().id, 1u);
}

inline void expectFreshDynListPresets(zan::CObject* made)
{
  auto* list = dynamic_cast<zan::CDynListPresets*>(made);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->registryListenId(), 0xFFFFFFFFu);
}

inline void expectFreshPluginControl(zan::CObject* made)
{
  auto* control = dynamic_cast<zan::CPluginControl*>(made);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->registryListenId(), 0xFFFFFFFFu);
}

// A name the palette does not hold gets an opaque colour.
inline void expectFreshDynamicPalette(zan::CObject* made)
{
  auto* palette = dynamic_cast<zan::CDynamicPalette*>(made);
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->fallbackColor().getOpacity(), 1.0);
}

inline const TypeRecordGolden kPresetTypesGolden[] = {
    {"ui:color-swatch", "core:object", "", nullptr},
    {"ui:dynamic-color", "core:object",
     "brightness=A contrast=A hover-brightness=A opacity=A tone=A tone2=A tone3=A",
     nullptr},
    {"ui:dynamic-palette", "core:object", "", &expectFreshDynamicPalette},
    {"ui:dynlist-presets", "core:object", "activate-preset=E1 shared-banks-update=E0", &expectFreshDynListPresets},
    {"ui:history", "ui:view", "history-change=E0 redo-clicked=E0 undo-clicked=E0", &expectFreshViewPart},
    {"ui:instance-preset-selector", "ui:view", "next-preset=E0 prev-preset=E0 text-changed=E0", &expectFreshViewPart},
    {"ui:plugin-control", "core:object", "default-preset-update=E0 on-ab=E0 on-copy=E0 on-reset=E0", &expectFreshPluginControl},
    {"ui:preset-manager", "ui:frame-base",
     "bank-add=E1 bank-can-rename=E0 bank-delete=E0 bank-load=E0 bank-rename=E0 bank-save=E0 "
     "bank-sort=E0 file-dialog-failed=E1 perform-bank-load=E1 perform-bank-save=E1 perform-preset-load=E1 "
     "perform-preset-save=E1 preset-activate=E0 preset-add=E1 preset-can-rename=E0 preset-delete=E0 "
     "preset-load=E0 preset-rename=E1 preset-replace=E0 preset-save=E0 preset-set-default=E0 "
     "preset-update=E0 shared-banks-update=E0",
     &expectFreshPresetManager},
    {"ui:quick-preset-selector", "ui:button-base",
     "file-dialog-failed=E1 forced-title=A forced-title-filter=A load-preset=E0 perform-load-preset=E1 perform-save-preset=E1 "
     "save-preset=E0 shared-banks-update=E0",
     nullptr},
    {"ui:style", "core:object",
     "palette-updated=E0 ui-flat-panels=A ui-shadows=A ui-spotlight=A ui-textures=A",
     nullptr},
};

} // namespace zantest
