// Raw X11 pointer records (press, release, motion, leave with any button,
// modifier mask and position) through the window into two control
// surfaces side by side: a simple-xy surface with three points and every
// gesture switched on (freehand, snapped add, double-click add, zoom,
// sweep, area), and a slider surface of eight sliders with a linked twin.
// Wheel steps, popup answers and side buttons go straight to either
// surface. After every record each point the surfaces hold (hovered,
// dragged, press target, selected, read-out) names a point in range; each
// input builds the window and tears it down, gesture or not, which must
// give back every pool block and every pointer hide.
// Records: 8 bytes each (kind, button, mask low, mask high, x, y as 16-bit).

#include "Sources/Core/Objects/ObjectTree.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Other/Raster/ImageSet.h"
#include "Sources/Platform/X11Input.h"
#include "Sources/UI/Controls/Surface/ControlSurface.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Window/KeyWindowHolder.h"
#include "Sources/UI/Window/WindowContent.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "Sources/UI/Window/WindowSharedData.h"
#include "product/TypeTables.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzObjectWorld.h"
#include "tests/ui/ImageTestUtil.h"
#include "tests/ui/window/ShellRenderer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using zanfuzz::check;
using zanfuzz::Setting;
using CPointRef = zan::CControlSurfaceStructs::CPointRef;

double gNow = 0.0;

// Registers the shell renderer under "test:renderer" for the view built in run; the entry with an
// empty name and null pointers ends the table.
const zan::CCreatorEntry kTable[] = {
    {"test:renderer", &viewtest::ShellRenderer::createObject, &zan::CWindowRenderer::initObjectClass},
    {"", nullptr, nullptr}};

// Reports from setup and events are destroyed unread, so a refused step never stops the run.
void consume(zan::CError* report)
{
  zan::CError::destroy(report);
}

// White blocks for the point (0) and the knob (100, 200) images.
void addImage(zan::CImageSet& set, uint32_t n, int32_t w, int32_t h)
{
  auto* made = new zan::CImage;
  zan::CImageLayer* layer = made->layers.addNew();
  // Every byte of every RGBA pixel is 255: the 8 by 8 point image takes 256 bytes.
  zantest::Bytes px(size_t(w * h * 4), 255);
  zantest::setEncoded(*layer, w, h, 4, zantest::encodePixels(px, w, h, 4));
  consume(set.setImage(n, made));
}

// A parameter that keeps its value in an attribute, with range 0 to 1, so the layer needs no
// outside parameter source.
zan::CObject* param(zan::CObject* layer, const char* name)
{
  return zanfuzz::makeChild(layer, "ui:ui-param", name,
                            {{"is-simple-attr", "1"}, {"simple-min-value", "0"}, {"simple-max-value", "1"}});
}

zan::CControlSurface* surface(zan::CObject* parent, const char* name, int x, std::vector<Setting> attrs,
                              zan::CImageSet& set)
{
  // The fixed attributes go after the caller's. Each surface is 140 wide and x sets its left
  // border, so xy at 0 and sliders at 150 sit side by side in the 300-wide root view.
  attrs.insert(attrs.end(), {{"placement", "overlay"},
                             {"outer-border", "l" + std::to_string(x) + " t0"},
                             {"width", "140"},
                             {"height", "100"},
                             {"update-fps", "15"},
                             {"color-swatch", "ui.swatch"}});
  auto* made = dynamic_cast<zan::CControlSurface*>(zanfuzz::makeChild(parent, "ui:control-surface", name, attrs));
  // The image set is attached only when the child really is a control surface; otherwise null goes
  // back and run tears everything down.
  if (made)
    made->setImageSet(&set);
  return made;
}

// Every point reference the surface keeps is none or inside its layers.
bool inRange(zan::CControlSurface* s, const CPointRef& ref)
{
  // -1 in either field is the "no point" value and always passes.
  if (ref.layer == -1 || ref.point == -1)
    return true;
  const auto* layer = s->getLayer(ref.layer);
  // A layer index that getLayer cannot resolve fails, as does a point index outside that layer's
  // points.
  return layer && ref.point >= 0 && size_t(ref.point) < layer->points.size();
}

void checkRefs(zan::CControlSurface* s)
{
  check(inRange(s, s->hoveredPoint));
  check(inRange(s, s->dragTargetPoint));
  check(inRange(s, s->hoveredLabel));
  check(inRange(s, s->readoutPoint()));
  for (const CPointRef& ref : s->draggedPoints)
    check(inRange(s, ref));
  if (s->currentSelection())
    for (const auto& entry : s->currentSelection()->entries())
      check(inRange(s, entry.ref));
  for (const auto& d : s->displayPoints)
    check(inRange(s, d.ref));
}

// One decoded 8-byte input record; x and y are signed, so positions can be negative.
struct Record
{
  uint8_t kind;
  uint8_t button;
  uint16_t mask;
  int16_t x;
  int16_t y;
};

// Builds the whole object world afresh for each input, so no surface state carries from one input
// to the next.
void run(const std::vector<Record>& records)
{
  zanfuzz::FuzzObjectWorld world;
  zan::CObject::initObjectClass(&zan::CObjectClass::rootClass());
  for (const zan::CCreatorEntry* table : zan::gCreatorTables)
    consume(zan::CCreatorRegistry::registerCreators(table));
  consume(zan::CCreatorRegistry::registerCreators(kTable));
  gNow = 0.0;
  // The clock override is put back on both exit paths, the early return and the end of the run.
  zan::CWindowSharedData::sClock = [] { return gNow; };
  zan::CImageSet set;
  addImage(set, 0, 8, 8);
  addImage(set, 100, 10, 14);
  addImage(set, 200, 14, 10);
  zan::CObject* ui = zanfuzz::makeChild(world.root, "content", "ui", {});
  auto* shared = dynamic_cast<zan::CWindowSharedData*>(
      zanfuzz::makeChild(ui, "ui:window-shared-data", "window-shared-data", {}));
  // The knobs' colour swatch: one colour for every band.
  if (zan::CObject* swatch = zanfuzz::makeChild(ui, "ui:color-swatch", "swatch", {}, false)) {
    zanfuzz::makeChild(swatch, "content", "c0", {{"is-color", "1"}, {"index", "0"}, {"color", "Band"}});
    consume(swatch->initChilds());
  }
  auto* root = dynamic_cast<zan::CView*>(zanfuzz::makeChild(
      ui, "ui:view", "main",
      {{"is-root-view", "1"}, {"window", "ui.main.window-renderer"}, {"width", "300"}, {"height", "120"}}));
  auto* renderer = root ? dynamic_cast<zan::CWindowRenderer*>(
                              zanfuzz::makeChild(root, "test:renderer", "window-renderer", {}))
                        : nullptr;
  zan::CControlSurface* xy =
      renderer ? surface(root, "xy", 0,
                         {{"is-simple-xy-param-mode", "true"},
                          {"is-freehand-mode-allowed", "true"},
                          {"freehand-right-button-delta", "3"},
                          {"is-snap-add-band", "true"},
                          {"is-dblclick-add-point", "true"},
                          {"is-zooming-enabled", "true"},
                          {"is-sweeping-enabled", "true"},
                          {"is-selection-area-enabled", "true"},
                          {"is-scale-multiple-points", "true"},
                          {"copy-freq-to-clipboard", "false"}},
                         set)
               : nullptr;
  zan::CControlSurface* sliders =
      renderer ? surface(root, "sliders", 150, {{"is-slider-mode", "true"}, {"is-scale-multiple-points", "true"}}, set)
               : nullptr;
  // If any of the three key objects failed to build, the run tears down at once and handles no
  // records.
  if (!shared || !xy || !sliders) {
    zan::CObject::destroyObject(ui);
    zan::CCreatorRegistry::reset();
    zan::CWindowSharedData::sClock = &zan::CWindowSharedData::moduleClock;
    return;
  }
  // Three points at x 0, 0.5 and 1, all at y 0.5. Segment dragging is on, so the gaps between them
  // can also be dragged.
  zan::CObject* line = zanfuzz::makeChild(
      xy, "ui:control-surface-layer", "line", {{"is-editable", "true"}, {"is-drag-segments", "true"}}, false);
  const char* const xs[] = {"0", "0.5", "1"};
  for (int i = 0; line && i < 3; ++i)
    zanfuzz::makeChild(line, "ui:cs-point", ("p" + std::to_string(i)).c_str(), {{"x", xs[i]}, {"y", "0.5"}});
  if (line) {
    param(line, "ui-param-xy");
    consume(line->initChilds());
  }
  // Both slider layers get the same settings and name "twin" as their linked layer, each holding
  // eight balanced vertical points.
  for (const char* name : {"bars", "twin"}) {
    zan::CObject* layer = zanfuzz::makeChild(sliders, "ui:control-surface-layer", name,
                                             {{"is-editable", "true"},
                                              {"is-vertical", "true"},
                                              {"is-fixed-x", "true"},
                                              {"is-balanced", "true"},
                                              {"point-count", "8"},
                                              {"min-distance", "0.05"},
                                              {"linked-layer", "twin"}},
                                             false);
    if (!layer)
      continue;
    param(layer, "ui-param-y");
    consume(layer->initChilds());
  }
  // Layout has to run first: the sector map is then sized to the resulting clip rectangle at scale
  // 1.0.
  consume(root->updateLayout());
  const zan::CLayoutRect& clip = root->area()->clipRect();
  root->sectorMap()->resize(root, clip.width, clip.height, 1.0);

  zan::CWindowContent content(renderer);
  // The renderer is the key window while records run; resetKeyWindow clears it before teardown.
  zan::setKeyWindow(zan::gKeyWindowHolder, renderer);
  zan::CX11InputTranslator translator;
  zan::CControlSurface* const surfaces[2] = {xy, sliders};
  for (const Record& r : records) {
    gNow += 0.05;
    shared->updateTime();
    // Kinds 0 to 3 become raw X11 records; 4 to 7 are sent straight to one surface as named
    // events.
    const uint8_t kind = r.kind % 8;
    if (kind < 4) {
      static const zan::CX11RecordType kTypes[] = {zan::CX11RecordType::kButtonPress,
                                                   zan::CX11RecordType::kButtonRelease, zan::CX11RecordType::kMotion,
                                                   zan::CX11RecordType::kLeave};
      zan::CX11Record raw;
      raw.type = kTypes[kind];
      // Button numbers 0 to 9, so side and wheel buttons are included.
      raw.button = r.button % 10;
      raw.state = r.mask;
      // The scale 0.05 maps the 16-bit range to about -1638 to 1638, which reaches well outside
      // the 300 by 120 view. For example, x = 2000 gives 100.
      raw.rootX = double(r.x) * 0.05;
      raw.rootY = double(r.y) * 0.05;
      // Time in milliseconds from the fake clock: the third record carries 150.
      raw.time = uint64_t(gNow * 1000.0);
      zan::CWindowEvent event;
      // Only records the translator accepts reach the window content.
      if (translator.translate(raw, event))
        content.windowEvent(event);
    } else {
      // The button's low bit picks the surface, and the remaining bits feed the xbutton and popup
      // index below.
      zan::CControlSurface* s = surfaces[r.button & 1];
      zan::CAttrList list;
      list.findOrInsert("x")->value.setDouble(double(r.x) * 0.01);
      list.findOrInsert("y")->value.setDouble(double(r.y) * 0.01);
      // Mask bit 0 is shift and bit 2 is ctrl; bit 1 also sets the wheel direction.
      list.findOrInsert("is-shift")->value.setInt(r.mask & 1);
      list.findOrInsert("is-ctrl")->value.setInt((r.mask >> 2) & 1);
      switch (kind) {
        case 4:
          list.findOrInsert("delta")->value.setInt((r.mask & 2) ? 1 : -1);
          consume(s->runEvent(zan::CString("mouse-wheel"), list));
          break;
        case 5:
          list.findOrInsert("xbutton")->value.setInt(r.button >> 1);
          consume(s->runEvent(zan::CString("mouse-xbutton-release"), list));
          break;
        case 6:
          // Popup answers run from -4 to 123, so negative indices are included.
          list.findOrInsert("index")->value.setInt(int32_t(r.button >> 1) - 4);
          consume(s->runEvent(zan::CString("popup-result"), list));
          break;
        default:
          // Mask bit 0 picks between the two timer events.
          consume(s->runEvent(zan::CString(r.mask & 1 ? "update-timer" : "unhold-timer"), list));
          break;
      }
    }
    // Both surfaces are checked after every record, including the one that got no event.
    for (zan::CControlSurface* s : surfaces)
      checkRefs(s);
  }
  zan::resetKeyWindow();
  // A gesture cut short gives back its pointer hides with the surfaces.
  zan::CObject::destroyObject(xy);
  zan::CObject::destroyObject(sliders);
  // The hide count is read after both surfaces are gone but while shared, a child of ui, still
  // exists.
  check(shared->hidInfo.pointerHideCount == 0);
  zan::CObject::destroyObject(ui);
  // The registry is emptied so the next run registers its creators from scratch.
  zan::CCreatorRegistry::reset();
  zan::CWindowSharedData::sClock = &zan::CWindowSharedData::moduleClock;
}

} // namespace

// One empty run first: what the type tables and shared strings keep for
// the program's life is made before blocks are counted.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  run({});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // At most 512 records per input.
  if (size > 4096)
    return 0;
  std::vector<Record> records;
  // A trailing part shorter than 8 bytes is ignored.
  for (size_t at = 0; at + 8 <= size; at += 8) {
    const uint8_t* p = data + at;
    Record r;
    r.kind = p[0];
    r.button = p[1];
    // 16-bit fields are read low byte first.
    r.mask = uint16_t(p[2] | p[3] << 8);
    r.x = int16_t(uint16_t(p[4] | p[5] << 8));
    r.y = int16_t(uint16_t(p[6] | p[7] << 8));
    records.push_back(r);
  }
  // Live pool blocks are counted around the whole run, so anything the run keeps after teardown
  // fails the check below.
  const uint64_t before = zan::CMemPool::countLiveBlocks();
  run(records);
  check(zan::CMemPool::countLiveBlocks() == before); // every block given back
  return 0;
}
