#pragma once
// A world for the control surface: the parameter controls' world (live
// interface client, recording base, a root view "ui.panel" at backing
// scale 2) with plug-in parameters shaped like the product's sliders:
//   "count"  0..64, 16 in group 0 and 5 in group 1 (bridge "ui.count-bridge")
//   "ys"     0..1, 16 elements, element k = k / 20 in both groups ("ui.ys-bridge")
//   "freq"   20..20000, 4 elements ("ui.freq-bridge")
//   "xy"     two components 0..10, element size 2, 3 elements in group 0 and no other
//            group ("ui.xy-bridge")
// Surfaces are made with their layers as definition data would: the
// surface, then each layer (init, queued attributes), its point children,
// its UI parameters, then the layer's initChilds. Surfaces take the
// swatch "ui.swatch" (0 "Off", 1 "Band1").

#include "tests/ui/controls/ParamControlTestUtil.h"

#include "Sources/UI/Controls/Surface/ControlSurface.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceLayer.h"

#include <string>
#include <utility>
#include <vector>

namespace surfacetest {

using paramcontroltest::firstLine;
using paramcontroltest::takeBaseLog;
using paramcontroltest::text;
using Strings = std::vector<std::string>;
using Attrs = std::vector<std::pair<const char*, std::string>>;
using CStructs = zan::CControlSurfaceStructs;

// One UI parameter of a layer: its slot name and attributes.
struct LayerParam
{
  const char* name;
  Attrs attrs;
};

class SurfaceWorld : public paramcontroltest::ParamControlWorld
{
protected:
  void SetUp() override
  {
    ParamControlWorld::SetUp();
    describedParam("plugin.modMain.count", "Count", "0", "64", "16;5", "shared::real", false);
    std::string ys;
    for (int k = 0; k < 16; ++k)
      ys += (k ? "," : "") + std::to_string(k / 20.0);
    describedParam("plugin.modMain.ys", "Times", "0", "1", (ys + ";" + ys).c_str(), "shared::real", false);
    describedParam("plugin.modMain.freq", "Freq", "20", "20000", "20,200,2000,20000", "shared::real", false);
    describedParam("plugin.modMain.xy", "Points", "0 0", "10 10", "1 2,3 4,5 6", "shared::real", false, zan::kParamFloat,
                   2);
    bridge("count-bridge", "plugin.modMain.count");
    bridge("ys-bridge", "plugin.modMain.ys");
    bridge("freq-bridge", "plugin.modMain.freq");
    bridge("xy-bridge", "plugin.modMain.xy");
    // The surfaces' colour swatch: index 0 for switched-off bands.
    zan::CObject* swatch = nullptr;
    ASSERT_EQ(firstLine(editor.top->addChild(swatch, "ui:color-swatch", "swatch", false)), "");
    ASSERT_EQ(firstLine(swatch->init()), "");
    makeIn(swatch, "c0", "content", {{"is-color", "1"}, {"index", "0"}, {"color", "Off"}});
    makeIn(swatch, "c1", "content", {{"is-color", "1"}, {"index", "1"}, {"color", "Band1"}});
    ASSERT_EQ(firstLine(swatch->initChilds()), "");
    takeBaseLog();
  }

  zan::CControlSurface* makeSurface(const Attrs& attrs = {}, const char* name = "surface")
  {
    // A new surface hides the shadows until the style shows them; these
    // surfaces show them.
    Attrs all = {{"width", "160"}, {"height", "80"}, {"interface-client", "ui.interface-client"},
                 {"color-swatch", "ui.swatch"}, {"ui-style-shadow-hidden", "false"}};
    all.insert(all.end(), attrs.begin(), attrs.end());
    auto* made = dynamic_cast<zan::CControlSurface*>(makeIn(panel, name, "ui:control-surface", all));
    EXPECT_NE(made, nullptr);
    return made;
  }

  // A layer with its attributes (queued, as the definition data sets them),
  // "ui:cs-point" children and UI parameters.
  zan::CControlSurfaceLayer* makeLayer(zan::CObject* surface, const char* name, const Attrs& attrs,
                                       const std::vector<LayerParam>& params, const std::vector<Attrs>& points = {})
  {
    zan::CObject* child = nullptr;
    EXPECT_EQ(firstLine(surface->addChild(child, "ui:control-surface-layer", name, false)), "");
    for (const auto& a : attrs)
      set(child, a.first, a.second.c_str(), false);
    EXPECT_EQ(firstLine(child->init()), "");
    EXPECT_EQ(firstLine(child->initAttrs()), "");
    for (size_t i = 0; i < points.size(); ++i) {
      zan::CObject* point = nullptr;
      EXPECT_EQ(firstLine(child->addChild(point, "ui:cs-point", ("p" + std::to_string(i)).c_str(), false)), "");
      for (const auto& a : points[i])
        set(point, a.first, a.second.c_str(), false);
      EXPECT_EQ(firstLine(point->init()), "");
      EXPECT_EQ(firstLine(point->initAttrs()), "");
      EXPECT_EQ(firstLine(point->initChilds()), "");
    }
    for (const LayerParam& p : params)
      uiParam(child, p.name, p.attrs);
    EXPECT_EQ(firstLine(child->initChilds()), "");
    return dynamic_cast<zan::CControlSurfaceLayer*>(child);
  }

  // A bridged UI parameter in group g (a number or a selector's path).
  static LayerParam bound(const char* slot, const char* bridgeName, const char* group = "0")
  {
    return {slot, {{"bridge", std::string("ui.") + bridgeName}, {"group-selector", group}}};
  }

  static CStructs::CPointData* point(zan::CControlSurfaceBase* s, int32_t layer, int32_t index)
  {
    return s->getPointData(CStructs::CPointRef{layer, index});
  }

  // The clamped positions of the layer's points, x or y.
  static std::vector<double> positions(zan::CControlSurfaceBase* s, int32_t layer, bool y)
  {
    std::vector<double> out;
    const CStructs::CLayerData* r = s->getLayer(layer);
    for (int32_t i = 0; r && i < r->pointCount; ++i)
      out.push_back(y ? point(s, layer, i)->baseY : point(s, layer, i)->baseX);
    return out;
  }
  static std::vector<double> xs(zan::CControlSurfaceBase* s, int32_t layer = 0) { return positions(s, layer, false); }
  static std::vector<double> ys(zan::CControlSurfaceBase* s, int32_t layer = 0) { return positions(s, layer, true); }

  // The base log's undo lines ("create", "submit", "remove").
  static Strings undoLines(const Strings& log)
  {
    Strings out;
    for (const std::string& line : log)
      if (line.rfind("create", 0) == 0 || line.rfind("submit", 0) == 0 || line.rfind("remove", 0) == 0)
        out.push_back(line);
    return out;
  }
  // The titles submitted, up to the undo group's count suffix.
  static Strings submitted(const Strings& log)
  {
    Strings out;
    for (const std::string& line : log)
      if (line.rfind("submit", 0) == 0) {
        const size_t open = line.find('\'');
        std::string title = line.substr(open + 1, line.rfind('\'') - open - 1);
        const size_t suffix = title.rfind(" (");
        out.push_back(suffix == std::string::npos ? title : title.substr(0, suffix));
      }
    return out;
  }

  // The "change" lines the base received, without their undo names.
  static Strings changes()
  {
    Strings out;
    for (const std::string& line : takeBaseLog())
      if (line.rfind("change", 0) == 0) {
        const size_t g = line.find(" g");
        out.push_back("change" + line.substr(g));
      }
    return out;
  }
};

} // namespace surfacetest
