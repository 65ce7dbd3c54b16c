// Outside bytes as a CSV file of control points, imported through both
// layouts: the row collection alone (never more points than the maximum,
// every frequency inside its layout's range) and the control surface's
// import handler on a fixture layer.
//
// Input: a byte choosing the maximum (1..16), then the file.

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Other/CSVTable.h"
#include "Sources/UI/Controls/Surface/ControlSurface.h"
#include "Sources/UI/Logic/UIParam.h"
#include "product/TypeTables.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzObjectWorld.h"
#include "tests/fuzz/FuzzTempFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using zanfuzz::check;

struct World : zanfuzz::FuzzObjectWorld
{
  zan::CControlSurface* surface = nullptr;

  World()
  {
    zan::CObject::initObjectClass(&zan::CObjectClass::rootClass());
    for (const zan::CCreatorEntry* table : zan::gCreatorTables)
      check(!zan::CCreatorRegistry::registerCreators(table));
    surface = dynamic_cast<zan::CControlSurface*>(
        zanfuzz::makeChild(root, "ui:control-surface", "surface", {}));
    check(surface != nullptr);
    zan::CObject* layer = zanfuzz::makeChild(surface, "ui:control-surface-layer", "layer", {}, false);
    check(layer != nullptr);
    // Parameters that keep their value in an attribute: the layer holds at
    // most one point.
    for (const char* name : {"ui-param-count", "ui-param-xy", "ui-param-x", "ui-param-y", "ui-param-bw",
                             "ui-param-dyn", "ui-param-filter-mode"})
      check(zanfuzz::makeChild(layer, "ui:ui-param", name,
                               {{"is-simple-attr", "1"}, {"simple-min-value", "0"}, {"simple-max-value", "1"}}) !=
            nullptr);
    zan::CError::destroy(layer->initChilds());
  }
};

World* gWorld = nullptr;

zan::CAttrList pathParams(const std::string& path)
{
  zan::CAttrList p;
  p.findOrInsert("path")->value.setString(zan::CString(""));
  p.findOrInsert("filename")->value.setString(zan::CString(path.c_str()));
  return p;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  gWorld = new World;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1 || size > (1 << 16))
    return 0;
  const int32_t maximum = 1 + data[0] % 16;
  const std::string& path = zanfuzz::writeTempFile(data + 1, size - 1);
  for (int32_t layout = 1; layout <= 2; ++layout) {
    zan::CCSVTable table;
    zan::CError* e = table.readFromFile(zan::CString(path.c_str()));
    if (e) {
      zan::CError::destroy(e);
      continue;
    }
    std::vector<zan::CControlSurface::CCSVPoint> points;
    zan::CControlSurface::collectCsvPoints(table, layout, 0.5, maximum, points);
    check(int32_t(points.size()) <= maximum);
    for (const auto& p : points)
      check(p.x >= 20.0 && p.x <= (layout == 1 ? 20000.0 : 96000.0));

    zan::CError::destroy(gWorld->surface->setAttrInt(zan::CString("csv-table-format"), layout, true));
    zan::CAttrList parameters = pathParams(path);
    zan::CError::destroy(gWorld->surface->onPerformCsvLoad(parameters));
    int32_t count = 0, most = 0;
    zan::CError::destroy(gWorld->surface->getPointCount(0, -1, count, most));
    check(count <= most);
  }
  return 0;
}
