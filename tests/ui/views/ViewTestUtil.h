#pragma once
// A small window for the view-layer tests: "ui" owns a bridge that runs on
// the test thread (so "render" reaches the views' "timer" directly), with
// the window shared data, a plain object as the window renderer
// ("ui.window") and a root view ("ui.main"). The leaf view class stands in
// for the view class: a settable clock, and records of its hooks.

#include "tests/core/EventTestUtil.h"
#include "tests/ui/views/TilePreparation.h"
#include "tests/ui/window/ShellRenderer.h"

#include "Sources/Other/Raster/Color.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Views/ViewBase.h"
#include "Sources/UI/Views/ViewColorSlot.h"
#include "Sources/UI/Views/ViewColors.h"
#include "Sources/UI/Views/ViewCommand.h"
#include "Sources/UI/Views/ViewState.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include "Sources/Platform/BitmapPresenter.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace viewtest {

using zantest::firstLine;
using zantest::text;

struct TestView : zan::CViewBase
{
  static double sNow;
  std::vector<std::pair<zan::CLayoutRect, std::string>> sectorUpdates;
  int refreshHoverCalls = 0;
  int mouseExitCalls = 0;
  int disabledChangedCalls = 0;

  static zan::CObject* createObject() { return createInPool<TestView>(); }

  double getTime() override { return sNow; }
  void updateSectorPlacement(const zan::CLayoutRect& rect, zan::CViewBasePlacement* view) override
  {
    sectorUpdates.emplace_back(rect, text(view->getFullName()));
  }
  zan::CError* refreshHover() override
  {
    ++refreshHoverCalls;
    return nullptr;
  }
  zan::CError* onMouseExit() override
  {
    ++mouseExitCalls;
    return CViewBaseCtlEvents::onMouseExit();
  }
  zan::CError* onDisabledChanged() override
  {
    ++disabledChangedCalls;
    return CViewBaseCtlEvents::onDisabledChanged();
  }
};

inline double TestView::sNow = 0.0;

using Attrs = std::initializer_list<std::pair<const char*, const char*>>;

class ViewWorld : public zantest::ObjectWorld
{
protected:
  void SetUp() override
  {
    ObjectWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"test:probe", &zantest::Probe::createObject, &zantest::Probe::initObjectClass},
        {"test:view", &TestView::createObject, &zan::CViewBaseCtlEvents::initObjectClass},
        {"ui:param-data", &zan::CObject::createObject, &zan::CObject::initObjectClass},
        {"ui:view-command", &zan::CViewCommand::createObject, &zan::CObject::initObjectClass},
        {"ui:view-state", &zan::CViewState::createObject, &zan::CObject::initObjectClass},
        {"ui:window-shared-data", &zan::CWindowSharedData::createObject, &zan::CObject::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    zantest::recorder().take();
    TestView::sNow = 0.0;
    ui = add(root, "ui");
    ui->inheritBridge = 0;
    ui->bridgeThreadId = pthread_self();
    ui->eventBridge = &bridge;
    shared = static_cast<zan::CWindowSharedData*>(add(ui, "window-shared-data", "ui:window-shared-data"));
    window = add(ui, "window");
    main = view(ui, "main", {{"is-root-view", "1"}, {"window", "ui.window"}});
  }

  void TearDown() override
  {
    zantest::recorder().take();
    ObjectWorld::TearDown();
  }

  // An object made, given its attributes and initialised as the loader
  // does: init, the attribute handlers, and (with finish) initChilds.
  zan::CObject* make(zan::CObject* parent, const char* tag, const char* name, Attrs attrs, bool finish = true,
                     std::string* failure = nullptr)
  {
    zan::CObject* child = nullptr;
    EXPECT_EQ(firstLine(parent->addChild(child, tag, name, false)), "");
    for (const auto& a : attrs)
      EXPECT_EQ(firstLine(child->setAttribute(a.first, a.second, false)), "");
    std::string error = firstLine(child->init());
    if (error.empty())
      error = firstLine(child->initAttrs());
    if (error.empty() && finish)
      error = firstLine(child->initChilds());
    if (failure)
      *failure = error;
    else
      EXPECT_EQ(error, "") << name;
    return child;
  }

  // The same with a list built at run time.
  zan::CObject* make(zan::CObject* parent, const char* tag, const char* name,
                     const std::vector<std::pair<const char*, const char*>>& attrs)
  {
    zan::CObject* child = nullptr;
    EXPECT_EQ(firstLine(parent->addChild(child, tag, name, false)), "");
    for (const auto& a : attrs)
      EXPECT_EQ(firstLine(child->setAttribute(a.first, a.second, false)), "");
    EXPECT_EQ(firstLine(child->init()), "") << name;
    EXPECT_EQ(firstLine(child->initAttrs()), "") << name;
    EXPECT_EQ(firstLine(child->initChilds()), "") << name;
    return child;
  }

  TestView* view(zan::CObject* parent, const char* name, Attrs attrs = {}, bool finish = true)
  {
    return static_cast<TestView*>(make(parent, "test:view", name, attrs, finish));
  }

  zan::CObject* state(zan::CObject* parent, const char* name, Attrs attrs)
  {
    return make(parent, "ui:view-state", name, attrs);
  }

  zan::CObject* command(zan::CObject* parent, const char* name, Attrs attrs)
  {
    return make(parent, "ui:view-command", name, attrs);
  }

  zantest::Probe* probe(zan::CObject* parent, const char* name)
  {
    return static_cast<zantest::Probe*>(add(parent, name, "test:probe"));
  }

  // One render tick at time t.
  void tick(double t)
  {
    TestView::sNow = t;
    EXPECT_EQ(firstLine(window->runEventBridged("render", false)), "");
  }

  std::string setAttr(zan::CObject* o, const char* name, const char* value)
  {
    return firstLine(o->setAttribute(name, value, true));
  }

  void setDrawingScale(double scale)
  {
    main->area()->scaleRecord()->drawingScale = scale;
    main->area()->setPixelScale(scale, scale);
  }

  zantest::KeepingBridge bridge;
  zan::CObject* ui = nullptr;
  zan::CWindowSharedData* shared = nullptr;
  zan::CObject* window = nullptr;
  TestView* main = nullptr;
};

// The same window with the view class itself: a palette at "ui.palette"
// whose colours the test registers by name, a window renderer at
// "ui.renderer" (no native window) and a root view "ui.root".
class ViewObjectWorld : public ViewWorld
{
protected:
  void SetUp() override
  {
    ViewWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"test:window-renderer", &ShellRenderer::createObject, &zan::CWindowRenderer::initObjectClass},
        {"ui:dynamic-palette", &zan::CDynamicPalette::createObject, &zan::CObject::initObjectClass},
        {"ui:view", &zan::CView::createObject, &zan::CView::initObjectClass},
        {"ui:view-color-slot", &zan::CViewColorSlot::createObject, &zan::CObject::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    palette = static_cast<zan::CDynamicPalette*>(add(ui, "palette", "ui:dynamic-palette"));
    renderer = static_cast<zan::CWindowRenderer*>(add(ui, "renderer", "test:window-renderer"));
    rootView = cview(ui, "root", {{"is-root-view", "1"}, {"window", "ui.renderer"}});
    ASSERT_NE(rootView, nullptr);
    console.lines.clear();
  }

  zan::CView* cview(zan::CObject* parent, const char* name, Attrs attrs = {}, std::string* failure = nullptr)
  {
    return dynamic_cast<zan::CView*>(make(parent, "ui:view", name, attrs, true, failure));
  }

  // A colour the palette knows by name; its opacity tells it apart.
  const zan::CColor* paint(const char* name, double opacity, int32_t r = 10, int32_t g = 20, int32_t b = 30)
  {
    colours.push_back(std::make_unique<zan::CColor>());
    colours.back()->setLinear(r, g, b);
    colours.back()->setOpacity(opacity);
    palette->registerColor(colours.back().get(), name, "");
    return colours.back().get();
  }

  zan::CDynamicPalette* palette = nullptr;
  zan::CWindowRenderer* renderer = nullptr;
  zan::CView* rootView = nullptr;
  std::vector<std::unique_ptr<zan::CColor>> colours;
};

// The window scale of a root view: pixel and drawing scale both s.
inline void setWindowScale(zan::CView* root, double s)
{
  zan::CViewAreaScale* record = root->area()->scaleRecord();
  record->pixelScale = s;
  record->invPixelScale = 1.0 / s;
  record->drawingScale = s;
  record->invDrawingScale = 1.0 / s;
  root->area()->setPixelScale(s, s);
}

// One paint of every tile of root's grid with the prepare pass limited to
// limit workers, as the window renderer paints: views prepared once, the
// pass, every tile drawn through drawView and shown through the memory
// presenter; the picture composed from its copies, in device pixels.
inline std::vector<uint8_t> paintTiles(zan::CView* root, zan::CWindowSharedData* shared, int32_t limit,
                                       double scale, int32_t width, int32_t height)
{
  std::vector<TileDrawList> lists = prepareTiles(root);
  for (TileDrawList& list : lists) {
    list.tile->clip = list.tile->local;
    list.tile->target = &list.tile->bitmap;
    std::memset(list.tile->bitmap.getPixels(), 0,
                size_t(list.tile->bitmap.getStride()) * list.tile->bitmap.getHeight());
  }
  shared->runPreparePass(limit);
  zan::CMemoryPresenter presenter;
  for (TileDrawList& list : lists) {
    for (zan::CView* v : list.views)
      v->drawView(list.tile);
    list.tile->bitmap.drawToView(&presenter, zan::CIntRect{0, 0, width, height});
  }
  std::vector<uint8_t> picture(size_t(width) * height * 4, 0);
  for (const auto& p : presenter.presentations()) {
    const int32_t x0 = int32_t(std::lround(p.destination.x * scale));
    const int32_t y0 = int32_t(std::lround(p.destination.y * scale));
    for (int32_t y = 0; y < p.source.height; ++y)
      std::memcpy(&picture[(size_t(y0 + y) * width + x0) * 4], &p.pixels[size_t(y) * p.source.width * 4],
                  size_t(p.source.width) * 4);
  }
  return picture;
}

} // namespace viewtest
