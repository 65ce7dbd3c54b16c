#pragma once
// A response graph over the three filter bands of FilterResponseTestUtil.h,
// in the parameter controls' window behind which a control surface may
// stand (drawing scale 2): group selector "ui.groups", frequency range
// "ui.freq-range" (20 Hz to 20 kHz, log), gain range "ui.gain-range"
// (+-gainLimit() dB), fade timer "ui.fade", response "ui.response" of 3
// filters; the graph "ui.panel.graph" made by graph().

#include "Sources/Other/Raster/BrushCache.h"
#include "Sources/UI/Analysis/Graph.h"
#include "Sources/UI/Window/WindowSharedData.h"
#include "tests/ui/analysis/FilterResponseTestUtil.h"
#include "tests/ui/controls/surface/SurfaceTestUtil.h"

#include <string>

namespace graphtest {

using zantest::firstLine;

class GraphWorld : public responsetest::FilterBandsWorld<surfacetest::SurfaceWorld>
{
protected:
  void SetUp() override
  {
    SurfaceWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"test:graph", &zan::CGraph::createObject, &zan::CGraph::initObjectClass}, {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    makeBands();
    makeIn(editor.top, "groups", "ui:param-group-selector", {{"group-index", "0"}});
    makeIn(editor.top, "freq-range", "ui:min-max",
           {{"is-log", "true"}, {"min", "20"}, {"max", "20000"}, {"scale-power", "1"}});
    const std::string limit = std::to_string(gainLimit());
    makeIn(editor.top, "gain-range", "ui:min-max", {{"min", "-" + limit}, {"max", limit}, {"scale-power", "1"}});
    makeIn(editor.top, "fade", "ui:update-timer", {});
    main = response({{"filter-count", "3"}});
    if (!zan::gBrushCache) {
      zan::createBrushCache();
      ownsBrushes = true;
    }
    console.lines.clear();
  }

  void TearDown() override
  {
    SurfaceWorld::TearDown();
    if (ownsBrushes)
      zan::destroyBrushCache();
  }

  virtual int gainLimit() const { return 24; }

  // The graph with the settings the tests share; attrs add to them (a
  // later value of a name wins).
  zan::CGraph* graph(const Attrs& attrs = {}, const char* width = "150", const char* height = "80")
  {
    Attrs all = {{"width", width},
                 {"height", height},
                 {"group-selector", "ui.groups"},
                 {"filter-response", "ui.response"},
                 {"fade-timer", "ui.fade"},
                 {"min-max-freq", "ui.freq-range"},
                 {"min-max-gain", "ui.gain-range"},
                 {"brush-size-current", "1.5"},
                 {"brush-size-summary", "2"},
                 {"brush-size-weighted", "1"},
                 {"fade-time", "0.5"}};
    all.insert(all.end(), attrs.begin(), attrs.end());
    auto* made = dynamic_cast<zan::CGraph*>(makeIn(panel, "graph", "test:graph", all));
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(firstLine(panel->updateLayout()), "");
    return made;
  }

  zan::CFilterResponse* main = nullptr;
  bool ownsBrushes = false;
};

} // namespace graphtest
