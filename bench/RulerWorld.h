#pragma once
// The ruler benchmark's world, also built by the ruler tests: a root view
// "ui.main" of 600 x 320 points at pixel scale 2 below the editor's event
// bridge "ui", a ruled view "ui.main.grid" of 400 x 200 points at (100, 50)
// and three rulers docked into strips around it: a log ruler above (20 Hz to
// 20 kHz), a linear one on its left and one below (-18 to 18). Laid out once
// when made. A report while building aborts with its text (no test framework
// here). Main thread.
//
// The bridge matters: a ruler follows its ruled view through the view's
// "view-area-update" event, and raised events reach no listener without a
// bridge above it.

#include "bench/BenchObjects.h"
#include "Sources/Core/Objects/ObjectTree.h"
#include "Sources/UI/Controls/Ruler/Ruler.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Layout/ViewAreaScale.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/StdEventBridge.h"
#include "Sources/UI/Views/SectorMap.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <string>
#include <vector>

namespace zanbench {

class RulerWorld
{
public:
  RulerWorld()
  {
    static const zan::CCreatorEntry table[] = {
        {"ui:dynamic-palette", &zan::CDynamicPalette::createObject, &zan::CObject::initObjectClass},
        {"ui:ruler", &zan::CRuler::createObject, &zan::CRuler::initObjectClass},
        {"ui:ui-event-bridge", &zan::CStdEventBridge::createObject, &zan::CObject::initObjectClass},
        {"ui:view", &zan::CView::createObject, &zan::CView::initObjectClass},
        {"ui:window-shared-data", &zan::CWindowSharedData::createObject, &zan::CObject::initObjectClass},
        {"", nullptr, nullptr}};
    openObjectWorld(shared, root, table);
    zan::CObject* ui = make(root, "ui:ui-event-bridge", "ui", {});
    make(ui, "ui:window-shared-data", "window-shared-data", {});
    make(ui, "ui:dynamic-palette", "palette", {});
    main = static_cast<zan::CView*>(make(ui, "ui:view", "main", {{"is-root-view", "1"}}));
    zan::CViewAreaScale* record = main->area()->scaleRecord();
    record->pixelScale = 2.0;
    record->invPixelScale = 0.5;
    record->drawingScale = 2.0;
    record->invDrawingScale = 0.5;
    main->area()->setPixelScale(2.0, 2.0);
    must(main->setAttribute("width", "600", true));
    must(main->setAttribute("height", "320", true));
    grid = box("grid", "l100 t50", "400", "200");
    top = ruler("top", box("top-strip", "l100 t30", "400", "20"), true);
    left = ruler("left", box("left-strip", "l70 t50", "30", "200"), false);
    bottom = ruler("bottom", box("bottom-strip", "l100 t250", "400", "20"), false);
    must(main->updateLayout());
    const zan::CLayoutRect& r = main->area()->clipRect();
    main->sectorMap()->resize(main, r.width, r.height, 2.0);
  }

  ~RulerWorld()
  {
    zan::CObject::destroyObject(root);
    zan::CObject::destroyObject(shared);
    zan::CObject::setSharedObject(nullptr);
    zan::CCreatorRegistry::reset();
  }

  RulerWorld(const RulerWorld&) = delete;
  RulerWorld& operator=(const RulerWorld&) = delete;

  std::vector<zan::CRuler*> rulers() const { return {top, left, bottom}; }

  zan::CObject* shared = nullptr;
  zan::CObject* root = nullptr;
  zan::CView* main = nullptr;
  zan::CView* grid = nullptr;
  zan::CRuler* top = nullptr;
  zan::CRuler* left = nullptr;
  zan::CRuler* bottom = nullptr;

private:
  zan::CView* box(const char* name, const char* border, const char* w, const char* h)
  {
    return static_cast<zan::CView*>(make(
        main, "ui:view", name, {{"placement", "overlay"}, {"outer-border", border}, {"width", w}, {"height", h}}));
  }

  static zan::CRuler* ruler(const char* placement, zan::CView* strip, bool log)
  {
    const bool vertical = std::string(placement) == "left";
    auto* r = static_cast<zan::CRuler*>(make(strip, "ui:ruler", placement,
                                             {{"placement", placement},
                                              {vertical ? "height" : "width", "100%"},
                                              {"ruled-view", "ui.main.grid"},
                                              {"hairline-lengths", "4 5 6 8"},
                                              {"is-show-hairlines", "true"},
                                              {"ruler-size", vertical ? "30" : "20"},
                                              {"label-size", "40"},
                                              {"label-format", "%.0f"},
                                              {"ruler-stepping", log ? "1/2/5" : "1/3/6"}}));
    r->scale().minValue = log ? 20.0 : -18.0;
    r->scale().maxValue = log ? 20000.0 : 18.0;
    r->scale().isLog = log ? 1 : 0;
    return r;
  }
};

} // namespace zanbench
