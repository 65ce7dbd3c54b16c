// One thumb drag step of a scroller bar (target under 30 us): the pointer
// moves, the bar's mouse-move turns it into a new offset written into the
// scrolled view (a plain scrollable view), and the bar prepares and draws
// its parts at drawing scale 2 into the tiles it covers. The thumb is the
// enlarged one of a long list, so the drag hides the pointer as the product's
// does. Beside it, the same move and offset written straight into the view.

#include "bench/BenchObjects.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/Renditions.h"
#include "Sources/UI/Controls/Picture.h"
#include "Sources/UI/Controls/ScrollerBar.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Layout/ViewAreaScale.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Resources/ImageSetObject.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Views/ViewState.h"
#include "Sources/UI/Window/UpdateTimer.h"
#include "Sources/UI/Window/WindowSharedData.h"
#include "tests/ui/views/TilePreparation.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using zanbench::make;
using zanbench::must;

constexpr double kScale = 2.0;

class ScrolledList
{
public:
  ScrolledList()
  {
    static const zan::CCreatorEntry table[] = {
        {"imageset", &zan::CImageSetObject::createObject, &zan::CImageSetObject::initObjectClass},
        {"ui:dynamic-palette", &zan::CDynamicPalette::createObject, &zan::CObject::initObjectClass},
        {"ui:picture", &zan::CPicture::createObject, &zan::CView::initObjectClass},
        {"ui:scroller-bar", &zan::CScrollerBar::createObject, &zan::CScrollerBar::initObjectClass},
        {"ui:update-timer", &zan::CUpdateTimer::createObject, &zan::CUpdateTimer::initObjectClass},
        {"ui:view", &zan::CView::createObject, &zan::CView::initObjectClass},
        {"ui:view-state", &zan::CViewState::createObject, &zan::CObject::initObjectClass},
        {"ui:window-shared-data", &zan::CWindowSharedData::createObject, &zan::CObject::initObjectClass},
        {"", nullptr, nullptr}};
    zanbench::openObjectWorld(shared, root, table);
    zan::setupRenditionStates();
    zan::CObject* sets = make(shared, "content", "is", {});
    make(sets, "imageset", "scroller", {{"file", std::string(ZAN_IMAGESET_DIR) + "/scroller.is"}});
    zan::CObject* ui = make(root, "content", "ui", {});
    windowData = static_cast<zan::CWindowSharedData*>(make(ui, "ui:window-shared-data", "window-shared-data", {}));
    auto* palette = static_cast<zan::CDynamicPalette*>(make(ui, "ui:dynamic-palette", "palette", {}));
    const char* names[] = {"ScrollerBar", "ScrollerBar_Hilite", "ScrollerBarEdge"};
    for (int i = 0; i < 3; ++i) {
      colors[i].setCurved(60 + 40 * i, 160, 180, 0.5, 1.0, 0.0);
      palette->registerColor(&colors[i], names[i], "");
    }
    main = static_cast<zan::CView*>(make(ui, "ui:view", "main", {{"is-root-view", "1"}}));
    zan::CViewAreaScale* record = main->area()->scaleRecord();
    record->pixelScale = kScale;
    record->invPixelScale = 1.0 / kScale;
    record->drawingScale = kScale;
    record->invDrawingScale = 1.0 / kScale;
    main->area()->setPixelScale(kScale, kScale);
    must(main->setAttribute("width", "240", true));
    must(main->setAttribute("height", "320", true));
    list = static_cast<zan::CView*>(make(main, "ui:view", "list",
                                         {{"is-scrollable", "1"}, {"placement", "overlay"}, {"outer-border", "l10 t10"},
                                          {"width", "200"}, {"height", "300"}}));
    zan::CObject* picture = nullptr;
    must(list->addChild(picture, "ui:picture", "scroller-v", false));
    for (const auto& a : std::vector<std::pair<const char*, const char*>>{
             {"placement", "scroller-v"}, {"scrolled-view", "^"}, {"width", "22"}, {"height", "100%"}})
      must(picture->setAttribute(a.first, a.second, false));
    must(picture->init());
    must(picture->initAttrs());
    zan::CObject* barObject = nullptr;
    must(picture->addChild(barObject, "ui:scroller-bar", "bar", false));
    for (const auto& a : std::vector<std::pair<const char*, const char*>>{
             {"placement", "overlay"}, {"width", "100%"}, {"height", "100%"}, {"is-vertical", "true"},
             {"image-set", "shared::is.scroller"}, {"image-set-range", "VBar"}, {"color", "ScrollerBar"},
             {"scroll-step-size", "0.1"}, {"scroll-timer", ".scroll-timer"}})
      must(barObject->setAttribute(a.first, a.second, false));
    must(barObject->init());
    must(barObject->initAttrs());
    make(barObject, "ui:update-timer", "scroll-timer", {});
    must(barObject->initChilds());
    must(picture->initChilds());
    bar = static_cast<zan::CScrollerBar*>(barObject);
    must(main->updateLayout());
    // A long list: a twentieth shows.
    must(list->setAttrDouble("ratio-y", 0.05, true));
    must(bar->runEvent("update-scroller")); // what the view raises (no bridge here)
    must(main->updateLayout());
    const zan::CLayoutRect& r = main->area()->clipRect();
    main->sectorMap()->resize(main, r.width, r.height, kScale);
    for (viewtest::TileDrawList& one : viewtest::prepareTiles(main)) {
      viewtest::TileDrawList mine{one.tile, {}};
      for (zan::CView* v : one.views)
        if (v == bar)
          mine.views.push_back(v);
      if (!mine.views.empty())
        tiles.push_back(mine);
    }
    // Press on the middle of the thumb.
    const zan::CLayoutRect& body = bar->partRect(zan::CScrollerBar::kBody);
    pressX = 11.0;
    pressY = body.y + body.height * 0.5;
    pointTo(pressY);
    zan::CAttrList press;
    press.findOrInsert("x")->value.setDouble(pressX);
    press.findOrInsert("y")->value.setDouble(pressY);
    must(bar->runEvent("mouse-press", press));
  }

  ~ScrolledList()
  {
    zan::CObject::destroyObject(root);
    zan::CObject::destroyObject(shared);
    zan::CObject::setSharedObject(nullptr);
    zan::CCreatorRegistry::reset();
    zan::teardownRenditionStates();
  }

  // The pointer at y of the bar's view coordinates (screen points).
  void pointTo(double y)
  {
    const zan::CLayoutRect& r = bar->area()->totalRect();
    windowData->hidInfo.trackedX = (r.x + pressX) / kScale;
    windowData->hidInfo.trackedY = (r.y + y) / kScale;
  }

  // Back and forth by 4 pixels, so every step moves the offset.
  double nextY()
  {
    forward = !forward;
    return pressY + (forward ? 4.0 : 0.0);
  }

  void dragStep()
  {
    const double y = nextY();
    pointTo(y);
    zan::CAttrList move;
    move.findOrInsert("x")->value.setDouble(pressX);
    move.findOrInsert("y")->value.setDouble(y);
    must(bar->runEvent("mouse-move", move));
    bar->prepare();
    windowData->runPreparePass(0);
    for (viewtest::TileDrawList& one : tiles) {
      one.tile->clip = one.tile->local;
      one.tile->target = &one.tile->bitmap;
      for (zan::CView* v : one.views)
        v->drawView(one.tile);
    }
  }

  zan::CObject* shared = nullptr;
  zan::CObject* root = nullptr;
  zan::CWindowSharedData* windowData = nullptr;
  zan::CView* main = nullptr;
  zan::CView* list = nullptr;
  zan::CScrollerBar* bar = nullptr;
  zan::CColor colors[3];
  std::vector<viewtest::TileDrawList> tiles;
  double pressX = 0.0;
  double pressY = 0.0;
  bool forward = false;
};

void thumbDragStep(benchmark::State& state)
{
  ScrolledList scene;
  for (auto _ : state)
    scene.dragStep();
  // Every step moves the offset (there and back).
  const double before = scene.bar->offset();
  scene.dragStep();
  if (scene.bar->draggedPart() != zan::CScrollerBar::kBody || scene.bar->offset() == before)
    state.SkipWithError("the thumb was not dragged");
}
BENCHMARK(thumbDragStep)->Unit(benchmark::kMicrosecond);

// The reference: the same pointer move and the offset written into the
// view without the bar.
void offsetWrittenStraight(benchmark::State& state)
{
  ScrolledList scene;
  double offset = 0.3;
  for (auto _ : state) {
    scene.pointTo(scene.nextY());
    offset = offset > 0.5 ? 0.3 : offset + 0.01;
    must(scene.list->setAttrDouble("offset-y", offset, true));
  }
}
BENCHMARK(offsetWrittenStraight)->Unit(benchmark::kMicrosecond);

} // namespace
