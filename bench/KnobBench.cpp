// Seventeen knobs of the generated "knob4" set in an 858 x 250 point
// editor at drawing scale 2, as the product lays them out: per iteration
// each knob gets a new value, builds its layer list (prepare), the prepare
// pass makes what is missing, and every tile draws the knobs over it.
// Target: under 5 ms on one core for the lot.

#include "bench/BenchObjects.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/Renditions.h"
#include "Sources/UI/Controls/Knob.h"
#include "Sources/UI/Controls/UIParamController.h"
#include "Sources/UI/Layout/ViewAreaScale.h"
#include "Sources/UI/Palette/ColorSwatch.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Resources/ImageSetObject.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Window/WindowSharedData.h"
#include "tests/ui/views/TilePreparation.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using zanbench::make;
using zanbench::must;

// Used for the pixel scale and the drawing scale alike, so one point of layout is two pixels in
// both the solver and the rasteriser.
constexpr double kScale = 2.0;

// The constructor builds the whole object world once, and frame() is the work each timed iteration
// repeats over the same knobs and tiles.
class KnobPanel
{
public:
  KnobPanel()
  {
    static const zan::CCreatorEntry table[] = {
        {"imageset", &zan::CImageSetObject::createObject, &zan::CImageSetObject::initObjectClass},
        {"ui:color-swatch", &zan::CColorSwatch::createObject, &zan::CObject::initObjectClass},
        {"ui:dynamic-palette", &zan::CDynamicPalette::createObject, &zan::CObject::initObjectClass},
        {"ui:knob", &zan::CKnob::createObject, &zan::CKnob::initObjectClass},
        {"ui:ui-param-controller", &zan::CUIParamController::createObject, &zan::CUIParamController::initObjectClass},
        {"ui:view", &zan::CView::createObject, &zan::CView::initObjectClass},
        {"ui:window-shared-data", &zan::CWindowSharedData::createObject, &zan::CObject::initObjectClass},
        {"", nullptr, nullptr}};
    zanbench::openObjectWorld(shared, root, table);
    // Rendition states are set up before the image set is made, and torn down only after the
    // registry is reset in the destructor.
    zan::setupRenditionStates();
    zan::CObject* sets = make(shared, "content", "is", {});
    // The knobs find this set by the path "shared::is.knob4": it lives under the shared object, in
    // the child "is".
    make(sets, "imageset", "knob4", {{"file", std::string(ZAN_IMAGESET_DIR) + "/knob4.is"}});
    zan::CObject* ui = make(root, "content", "ui", {});
    windowData = static_cast<zan::CWindowSharedData*>(make(ui, "ui:window-shared-data", "window-shared-data", {}));
    auto* palette = static_cast<zan::CDynamicPalette*>(make(ui, "ui:dynamic-palette", "palette", {}));
    // The five palette colours are registered under these names; the knobs use "Knob", and the
    // swatch entry refers to "Custom1".
    const char* names[] = {"Knob", "KnobIndicator", "Custom1", "RulerLabelText", "KnobHoverGlow"};
    for (int i = 0; i < 5; ++i) {
      // Each colour differs with i: for i = 2 the first two arguments are 140 and 140.
      colors[i].setCurved(40 * i + 60, 200 - 30 * i, 120, 0.5, 1.0, 0.0);
      palette->registerColor(&colors[i], names[i], "");
    }
    zan::CObject* swatch = nullptr;
    // The swatch is made by hand, not with make. Its "color-0" child has to exist between init and
    // initChilds.
    must(ui->addChild(swatch, "ui:color-swatch", "color-swatch", false));
    must(swatch->init());
    make(swatch, "content", "color-0", {{"is-color", "true"}, {"index", "0"}, {"color", "Custom1"}});
    must(swatch->initChilds());
    main = static_cast<zan::CView*>(make(ui, "ui:view", "main", {{"is-root-view", "1"}}));
    // The scale record is written field by field, with each inverse kept next to its scale.
    // setPixelScale is called after that.
    zan::CViewAreaScale* record = main->area()->scaleRecord();
    record->pixelScale = kScale;
    record->invPixelScale = 1.0 / kScale;
    record->drawingScale = kScale;
    record->invDrawingScale = 1.0 / kScale;
    main->area()->setPixelScale(kScale, kScale);
    must(main->setAttribute("width", "858", true));
    must(main->setAttribute("height", "250", true));
    // Two rows as the product's panels hold them: 9 above, 8 below.
    for (int i = 0; i < 17; ++i) {
      // Knobs sit at a pitch of 94 points with 74-point bodies, leaving a 20-point gap; knob 10
      // lands at x = 104, y = 130, and the ninth in a row ends at 762 + 74 = 836, inside 858.
      const int x = 10 + 94 * (i % 9);
      const int y = 36 + 94 * (i / 9);
      const std::vector<std::pair<std::string, std::string>> attrs = {
          {"placement", "overlay"}, {"outer-border", "l" + std::to_string(x) + " t" + std::to_string(y)},
          {"width", "74"}, {"height", "74"}, {"image-set", "shared::is.knob4"}, {"color", "Knob"},
          {"color-swatch", "ui.color-swatch"}, {"center-x", "0.5"}, {"center-y", "0.4527027027027027"},
          {"inner-radius", "0.27"}, {"outer-radius", "0.44"}, {"zone-start", "0.89"}, {"zone-end", "0.60"}};
      // The knob needs its controller child before its children are initialised.
      zan::CObject* knob = nullptr;
      must(main->addChild(knob, "ui:knob", ("knob" + std::to_string(i)).c_str(), false));
      // Every attribute is set before init and initAttrs, so those calls see the full set.
      for (const auto& a : attrs)
        must(knob->setAttribute(a.first.c_str(), a.second.c_str(), false));
      must(knob->init());
      must(knob->initAttrs());
      make(knob, "ui:ui-param-controller", "ui-param-controller", {{"ui-param", "^ui-param"}});
      must(knob->initChilds());
      knobs.push_back(static_cast<zan::CKnob*>(knob));
    }
    // Layout must run first: the sector map is resized from the root's clip rect, and the tiles
    // are prepared from that map.
    must(main->updateLayout());
    const zan::CLayoutRect& r = main->area()->clipRect();
    main->sectorMap()->resize(main, r.width, r.height, kScale);
    tiles = viewtest::prepareTiles(main);
  }

  ~KnobPanel()
  {
    zan::CObject::destroyObject(root);
    zan::CObject::destroyObject(shared);
    zan::CObject::setSharedObject(nullptr);
    zan::CCreatorRegistry::reset();
    zan::teardownRenditionStates();
  }

  // Order per frame: every knob gets its value and builds its layers, then one prepare pass makes
  // what is missing, then the tiles are drawn.
  void frame(double value)
  {
    for (size_t i = 0; i < knobs.size(); ++i) {
      // Knob i shows value + 0.01 * i, so no two knobs show the same value.
      knobs[i]->setShownValue(value + 0.01 * double(i));
      knobs[i]->prepare();
    }
    windowData->runPreparePass(0);
    for (viewtest::TileDrawList& list : tiles) {
      // Each tile's clip is reset to its local rect, and its target to its own bitmap, before its
      // views draw.
      list.tile->clip = list.tile->local;
      list.tile->target = &list.tile->bitmap;
      for (zan::CView* v : list.views)
        v->drawView(list.tile);
    }
  }

  zan::CObject* shared = nullptr;
  zan::CObject* root = nullptr;
  zan::CWindowSharedData* windowData = nullptr;
  zan::CView* main = nullptr;
  zan::CColor colors[5];
  std::vector<zan::CKnob*> knobs;
  std::vector<viewtest::TileDrawList> tiles;
};

void BM_SeventeenKnobsPrepareAndDraw(benchmark::State& state)
{
  // The panel is built once per benchmark run, outside the timed loop.
  KnobPanel panel;
  double value = 0.0;
  for (auto _ : state) {
    panel.frame(value);
    // The value climbs by 0.013 and falls back to 0 once it reaches 0.8. The first value at or
    // above 0.8 is 0.806, after 62 steps, so the cycle is 63 frames, and knob 16 peaks at 0.966.
    value = value >= 0.8 ? 0.0 : value + 0.013;
  }
}
BENCHMARK(BM_SeventeenKnobsPrepareAndDraw)->Unit(benchmark::kMillisecond);

} // namespace
