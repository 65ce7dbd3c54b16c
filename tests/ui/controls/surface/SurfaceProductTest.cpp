// The product's slider layer on the product's instance: the instance built
// from the embedded definition data, an editor talking to it through the
// parameter interface, the band count and the per-band diffusion times
// through their bridges, the group selector on the product's group
// parameter, and the layer's attributes as the editor's definition gives
// them.

#include "tests/product/ProductInstanceUtil.h"

#include "Sources/Audio/Interface/AudioInterfaceClient.h"
#include "Sources/Other/Interface/ParamInterfaceConnector.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/Platform/MainLoop.h"
#include "Sources/UI/Controls/Surface/ControlSurface.h"
#include "Sources/UI/Logic/ParamBridge.h"
#include "Sources/UI/Logic/UIParam.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zan {
// The embedded definition data that resources() hands to the world, so makeInstance() builds the
// product's instance rather than a test one.
extern const CResourceRow gSurfaceProductResources[];
}

namespace {

using zantest::firstLine;
using CStructs = zan::CControlSurfaceStructs;
using CPointRef = CStructs::CPointRef;

class SurfaceProduct : public zantest::ProductWorld
{
protected:
  const zan::CResourceRow* resources() const override { return zan::gSurfaceProductResources; }

  // Order matters: each bridge looks its parameter up through the interface client, so the client
  // exists and is pulled first. The UI parameters made later find the bridges and the selector by
  // path, so those come before the layer.
  void SetUp() override
  {
    ProductWorld::SetUp();
    ASSERT_EQ(makeInstance(), "");
    // The band count is bound to its definition the way the registries bind
    // a parameter no process described.
    zan::CStringArray pairs;
    pairs.add("plugin.");
    pairs.add("audio.");
    zan::CAudioParamChangeContext context;
    context.applyNow = true;
    ASSERT_TRUE(param(kBandCount)->ensureInfo(pairs, nullptr, &context));
    ui = makeChild(root, "ui:ui-event-bridge", "ui", {});
    makeChild(ui, "ui:window-shared-data", "window-shared-data", {});
    makeChild(ui, "ui:dynamic-palette", "palette", {});
    makeChild(ui, "ui:global-settings", "global-settings", {});
    // The connector is bound to the plug-in's base connector, and the client below is bound to
    // this connector.
    makeChild(ui, "other:param-interface-client-connector-uni", "interface-client-connector",
              {{"base-connector", "plugin.interface-base-connector"}});
    client = dynamic_cast<zan::CAudioInterfaceClient*>(makeChild(
        ui, "audio:interface-client", "interface-client", {{"client-connector", "^interface-client-connector"}}));
    ASSERT_NE(client, nullptr);
    // The first pull fills the client before any bridge exists. The second pull, after the three
    // bridges, is what the hasInfo checks rely on.
    pull();
    for (auto [name, param] : {std::make_pair("band-count-bridge", kBandCount), std::make_pair("diff-time-bridge", kTime),
                               std::make_pair("groupsel-bridge", "plugin.modMain.groupsel")})
      makeChild(ui, "ui:param-bridge", name, {{"interface-client", "ui.interface-client"}, {"param", param}});
    pull();
    ASSERT_TRUE(bridge("band-count-bridge")->hasInfo());
    ASSERT_TRUE(bridge("diff-time-bridge")->hasInfo());
    // The selector starts on group 0. ExplicitSlidersSurviveAGroupSwitch later moves it to group 1
    // through its "group-index" attribute.
    zan::CObject* selector = makeChild(ui, "ui:param-group-selector", "groupsel",
                                       {{"interface-client", "ui.interface-client"}, {"group-index", "0"}});
    makeChild(selector, "ui:ui-param", "ui-param-group", {{"bridge", "ui.groupsel-bridge"}});
    // The surface matches the root view's 480 x 160 and runs in slider mode, so each band becomes
    // one vertical slider.
    panel = makeChild(ui, "ui:view", "slider", {{"is-root-view", "1"}, {"width", "480"}, {"height", "160"}});
    surface = dynamic_cast<zan::CControlSurface*>(
        makeChild(panel, "ui:control-surface", "control-surface",
                  {{"width", "480"}, {"height", "160"}, {"is-slider-mode", "true"},
                   {"interface-client", "ui.interface-client"}}));
    ASSERT_NE(surface, nullptr);
  }

  void TearDown() override
  {
    // The UI tree is destroyed before the loop runs, so anything posted during destruction runs
    // while the base world still exists.
    if (ui)
      zan::CObject::destroyObject(ui);
    loop.runPending();
    ProductWorld::TearDown();
  }

  // ASSERT inside a void helper returns only from the helper. A failed pull marks the test failed,
  // but the caller carries on.
  void pull() { ASSERT_EQ(firstLine(client->getClientConnector()->pullBaseData()), ""); }

  // The layer "sliders" as the editor's definition gives it.
  zan::CObject* sliders(bool withSelection)
  {
    zan::CObject* layer = nullptr;
    EXPECT_EQ(firstLine(surface->addChild(layer, "ui:control-surface-layer", "sliders", false)), "");
    // The attributes are set unqueued, then init and initAttrs run. The UI parameters are added
    // only after that, and initChilds comes last, as the definition data would do it.
    for (auto [name, value] : std::vector<std::pair<const char*, const char*>>{
             {"base-point-num", "1"}, {"kind", "point"}, {"is-vertical", "true"}, {"is-fixed-x", "true"},
             {"is-balanced", "true"}, {"is-editable", "true"}, {"freeform-drawing-point-count", "60"},
             {"freeform-drawing-distance-threshold", "0.05"}, {"min-distance", "-1"}, {"linked-layer", "underlays"}})
      EXPECT_EQ(firstLine(layer->setAttribute(name, value, false)), "");
    EXPECT_EQ(firstLine(layer->init()), "");
    EXPECT_EQ(firstLine(layer->initAttrs()), "");
    makeChild(layer, "ui:ui-param", "ui-param-count", {{"bridge", "ui.band-count-bridge"}, {"group-selector", "ui.groupsel"}});
    makeChild(layer, "ui:ui-param", "ui-param-y", {{"bridge", "ui.diff-time-bridge"}, {"group-selector", "ui.groupsel"}});
    // Only the group-switch test asks for the selection parameter, which binds the layer to the
    // group bridge directly.
    if (withSelection)
      makeChild(layer, "ui:ui-param", "ui-param-sel", {{"bridge", "ui.groupsel-bridge"}});
    EXPECT_EQ(firstLine(layer->initChilds()), "");
    return layer;
  }

  // This is null when no child has that name or the child is not a bridge.
  zan::CParamBridge* bridge(const char* name) { return dynamic_cast<zan::CParamBridge*>(ui->findChild(name)); }

  static constexpr const char* kBandCount = "plugin.modMain.modBrindlehall.param-group-mb.band-count";
  static constexpr const char* kTime = "plugin.modMain.modBrindlehall.diff-params.time";

  zan::CVirtualClock clock;
  zan::CMainLoop loop{&clock};
  zan::CObject* ui = nullptr;
  zan::CObject* panel = nullptr;
  zan::CAudioInterfaceClient* client = nullptr;
  zan::CControlSurface* surface = nullptr;
};

TEST_F(SurfaceProduct, SixteenSlidersShowTheNormalisedTimes)
{
  zan::CObject* layer = sliders(false);
  const CStructs::CLayerData* r = surface->getLayer(0);
  // Sixteen points follow from the band count's value in group 0.
  ASSERT_EQ(r->pointCount, 16);
  zan::CParamBridge* times = bridge("diff-time-bridge");
  for (int32_t k = 0; k < 16; ++k) {
    const CStructs::CPointData* p = surface->getPointData(CPointRef{0, k});
    // Sixteen points spread evenly over 0..1 step by 1/15, so point 15 lands at 1.0.
    EXPECT_NEAR(p->baseX, k / 15.0, 1e-12) << k;
    zan::CParamValue norm;
    times->getNormValues(0, k, norm);
    // Each slider's height is the bridge's normalised element k of group 0, and every time is
    // above the bottom.
    EXPECT_NEAR(p->baseY, norm[0], 1e-12) << k;
    EXPECT_GT(p->baseY, 0.0);
  }
  // Point labels start at the character '1' for the first point.
  EXPECT_EQ(surface->getPointData(CPointRef{0, 0})->labelBase, uint32_t('1'));

  // The band count from 16 to 8 and 6: the first six sliders keep their values.
  std::vector<double> before;
  for (int32_t k = 0; k < 6; ++k)
    before.push_back(surface->getPointData(CPointRef{0, k})->baseY);
  auto* count = dynamic_cast<zan::CUIParam*>(layer->findChild("ui-param-count"));
  zan::CParamValue v;
  // The count drops in two steps, 16 to 8 and then 8 to 6, and the client is pulled after each.
  v[0] = 8;
  count->setValue(0, -1, v);
  pull();
  EXPECT_EQ(r->pointCount, 8);
  v[0] = 6;
  count->setValue(0, -1, v);
  pull();
  ASSERT_EQ(r->pointCount, 6);
  for (int32_t k = 0; k < 6; ++k)
    EXPECT_NEAR(surface->getPointData(CPointRef{0, k})->baseY, before[size_t(k)], 1e-12) << k;
  // The spread is recomputed for the new count: with six points the step is 1/5, so point 5 sits
  // at 1.0.
  EXPECT_NEAR(surface->getPointData(CPointRef{0, 5})->baseX, 1.0, 1e-12);
}

TEST_F(SurfaceProduct, AMovedSliderWritesItsTimeAndComesBack)
{
  sliders(false);
  CStructs::CPointData* p = surface->getPointData(CPointRef{0, 3});
  // Both the live and the base position are set, so the flushed write and the value read back both
  // come from 0.5.
  p->liveY = p->baseY = 0.5;
  surface->markPointForWrite(CPointRef{0, 3});
  ASSERT_EQ(firstLine(surface->flushPointWrites()), "");
  // The pull brings the written time back from the base. The point still reads 0.5 afterwards, so
  // the round trip leaves it unchanged.
  pull();
  zan::CParamValue norm;
  bridge("diff-time-bridge")->getNormValues(0, 3, norm);
  EXPECT_NEAR(norm[0], 0.5, 1e-9);
  EXPECT_NEAR(surface->getPointData(CPointRef{0, 3})->baseY, 0.5, 1e-9);
  surface->undoGroup().submit(zan::CString("Control point position change"));
}

TEST_F(SurfaceProduct, ExplicitSlidersSurviveAGroupSwitch)
{
  sliders(true);
  // The selections are made in the other selection set. After the group switch, switching back
  // must find points 2 and 7 still marked explicit.
  surface->switchSelectionSet();
  surface->currentSelection()->select(CPointRef{0, 2}, true);
  surface->currentSelection()->select(CPointRef{0, 7}, true);
  zan::CObject* selector = ui->findChild("groupsel");
  ASSERT_EQ(firstLine(selector->setAttribute("group-index", "1", true)), "");
  pull();
  surface->switchSelectionSet();
  EXPECT_TRUE(surface->currentSelection()->isExplicit(CPointRef{0, 2}));
  EXPECT_TRUE(surface->currentSelection()->isExplicit(CPointRef{0, 7}));
  EXPECT_EQ(surface->getLayer(0)->pointCount, 16); // the band count is single-group
}

} // namespace
