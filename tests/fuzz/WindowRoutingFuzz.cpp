// Raw input records through the whole route: the X11 translator, the
// window's content sink and the renderer's handlers, into a small window of
// views with every routing flag (capture with and without children, hover
// of others, click-through, decorative, disabled, focusable, drop target)
// and a popup. Any button, mask, position, keysym and text, and the
// window's own events in between, must leave the routing sound; each input
// builds the window and destroys it, which must give back every pool block.
// Records: 12 bytes each (kind, button, mask, keysym, x, y, time step,
// text length), then that many bytes of text.

#include "Sources/Core/Objects/ObjectTree.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Platform/X11Input.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Window/KeyWindowHolder.h"
#include "Sources/UI/Window/WindowContent.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "Sources/UI/Window/WindowSharedData.h"
#include "tests/ui/window/ShellRenderer.h"
#include "tests/fuzz/FuzzObjectWorld.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double gNow = 0.0;

// A text view for the routing's text-view rules.
struct FuzzTextView : zan::CView
{
  static zan::CObject* createObject() { return createInPool<FuzzTextView>(); }
  bool isTextView() const override { return true; }
};

const zan::CCreatorEntry kTable[] = {
    {"test:renderer", &viewtest::ShellRenderer::createObject, &zan::CWindowRenderer::initObjectClass},
    {"test:text", &FuzzTextView::createObject, &zan::CView::initObjectClass},
    {"ui:param-data", &zan::CObject::createObject, &zan::CObject::initObjectClass},
    {"ui:view", &zan::CView::createObject, &zan::CView::initObjectClass},
    {"ui:window-shared-data", &zan::CWindowSharedData::createObject, &zan::CObject::initObjectClass},
    {"", nullptr, nullptr}};

void consume(zan::CError* report)
{
  zan::CError::destroy(report);
}

using zanfuzz::Setting;

zan::CObject* make(zan::CObject* parent, const char* tag, const char* name, const std::vector<Setting>& attrs)
{
  return zanfuzz::makeChild(parent, tag, name, attrs);
}

zan::CObject* box(zan::CObject* parent, const char* tag, const char* name, int x, int y, int w, int h,
                  std::vector<Setting> extra)
{
  extra.insert(extra.begin(), {{"placement", "overlay"},
                               {"outer-border", "l" + std::to_string(x) + " t" + std::to_string(y)},
                               {"width", std::to_string(w)},
                               {"height", std::to_string(h)}});
  return make(parent, tag, name, extra);
}

// A root view "ui.<name>" of width x height owning its renderer.
zan::CWindowRenderer* window(zan::CObject* ui, const char* name, int w, int h, zan::CView*& root)
{
  const std::string path = "ui." + std::string(name) + ".window-renderer";
  root = dynamic_cast<zan::CView*>(make(ui, "ui:view", name,
                                        {{"is-root-view", "1"},
                                         {"window", path},
                                         {"width", std::to_string(w)},
                                         {"height", std::to_string(h)},
                                         {"auto-click-timeout", "0.25"}}));
  if (!root)
    return nullptr;
  return dynamic_cast<zan::CWindowRenderer*>(make(root, "test:renderer", "window-renderer", {}));
}

void lay(zan::CView* root)
{
  consume(root->updateLayout());
  const zan::CLayoutRect& r = root->area()->clipRect();
  root->sectorMap()->resize(root, r.width, r.height, 1.0);
}

struct Record
{
  uint8_t kind;
  zan::CX11Record raw;
};

void run(const std::vector<Record>& records)
{
  zanfuzz::FuzzObjectWorld world;
  consume(zan::CCreatorRegistry::registerCreators(kTable));
  gNow = 0.0;
  zan::CWindowSharedData::sClock = [] { return gNow; };
  zan::CObject* ui = make(world.root, "content", "ui", {});
  auto* shared = dynamic_cast<zan::CWindowSharedData*>(make(ui, "ui:window-shared-data", "window-shared-data", {}));
  zan::CView* main = nullptr;
  zan::CWindowRenderer* renderer = window(ui, "main", 300, 200, main);
  zan::CView* popRoot = nullptr;
  zan::CWindowRenderer* popup = window(ui, "pop", 80, 60, popRoot);
  if (!shared || !renderer || !popup) {
    zan::CObject::destroyObject(ui);
    zan::CCreatorRegistry::reset();
    return;
  }
  popup->setContentOrigin(320, 0);
  zan::CObject* panel = box(main, "ui:view", "panel", 0, 0, 150, 100, {{"is-focusable", "1"}});
  box(panel, "test:text", "text", 10, 10, 60, 30, {{"is-focusable", "1"}, {"is-drop-files-enabled", "1"}});
  box(panel, "ui:view", "through", 80, 10, 60, 30, {{"is-click-through", "1"}});
  box(main, "ui:view", "knob", 160, 0, 60, 60, {{"is-intercepting", "1"}, {"is-intercepting-hover-other", "1"}});
  zan::CObject* group =
      box(main, "ui:view", "group", 160, 80, 120, 100, {{"is-intercepting", "1"}, {"is-intercepting-allow-childs", "1"}});
  box(group, "ui:view", "child", 10, 10, 40, 40, {{"is-focusable", "1"}});
  box(main, "ui:view", "off", 0, 120, 100, 60, {{"is-disabled", "1"}, {"is-focusable", "1"}});
  box(main, "ui:view", "deco", 100, 150, 50, 40, {{"is-decorative", "1"}});
  box(popRoot, "ui:view", "item", 0, 0, 80, 30, {});
  lay(main);
  lay(popRoot);

  const char* const paths[] = {"", "ui.main.panel.text", "ui.main.knob", "ui.main.group.child", "ui.main.off",
                               "ui.pop.item", "ui.gone"};
  zan::CWindowContent content(renderer);
  zan::setKeyWindow(zan::gKeyWindowHolder, renderer);
  zan::CX11InputTranslator translator;
  for (const Record& r : records) {
    gNow += 0.05;
    shared->updateTime();
    const uint8_t kind = r.kind % 14;
    if (kind < 7) {
      static const zan::CX11RecordType kTypes[] = {
          zan::CX11RecordType::kButtonPress, zan::CX11RecordType::kButtonRelease, zan::CX11RecordType::kMotion,
          zan::CX11RecordType::kKeyPress,    zan::CX11RecordType::kKeyRelease,    zan::CX11RecordType::kLeave,
          zan::CX11RecordType::kDropFiles};
      zan::CX11Record raw = r.raw;
      raw.type = kTypes[kind];
      zan::CWindowEvent event;
      if (translator.translate(raw, event))
        content.windowEvent(event);
      continue;
    }
    zan::CAttrList list;
    switch (kind) {
      case 7:
        consume(renderer->runEvent("auto-click-timer"));
        break;
      case 8:
        consume(renderer->runEvent("focus-lost"));
        break;
      case 9:
        list.findOrInsert("x")->value.setDouble(r.raw.rootX);
        list.findOrInsert("y")->value.setDouble(r.raw.rootY);
        consume(renderer->runEvent("move-mouse-cursor", list));
        break;
      case 10:
        list.findOrInsert("key-focus-view")->value.setText(paths[r.raw.button % 7]);
        list.findOrInsert("is-tab")->value.setInt(int32_t(r.raw.state & 1));
        consume(renderer->runEvent("change-key-focus", list));
        break;
      case 11: {
        // A popup opened by one of the views, or closed.
        zan::CObject* opener = r.raw.button % 2 ? ui->findObject(paths[r.raw.button % 7]) : nullptr;
        shared->setActivePopup(opener, opener ? popup : nullptr);
        break;
      }
      case 12:
        zan::CWindowRenderer::postMouseWheel(renderer, r.raw.state & 1);
        break;
      default:
        consume(renderer->runEvent("reset-auto-click"));
        break;
    }
  }
  zan::resetKeyWindow();
  zan::CObject::destroyObject(ui);
  zan::CCreatorRegistry::reset();
  zan::CWindowSharedData::sClock = &zan::CWindowSharedData::moduleClock;
}

int16_t read16(const uint8_t* p)
{
  return int16_t(uint16_t(p[0] | p[1] << 8));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > 4096)
    return 0;
  std::vector<Record> records;
  uint64_t time = 0;
  size_t at = 0;
  while (at + 12 <= size) {
    const uint8_t* p = data + at;
    Record r;
    r.kind = p[0];
    r.raw.button = p[1];
    r.raw.state = uint32_t(uint16_t(p[2] | p[3] << 8));
    r.raw.keysym = uint32_t(uint16_t(p[4] | p[5] << 8));
    // Positions reach well outside both windows and the screen.
    r.raw.rootX = double(read16(p + 6)) * 0.25;
    r.raw.rootY = double(read16(p + 8)) * 0.25;
    time += p[10] * 10u;
    r.raw.time = time;
    const size_t length = std::min<size_t>(p[11] % 16, size - at - 12);
    r.raw.text.assign(reinterpret_cast<const char*>(p + 12), length);
    if (r.kind % 14 == 6)
      r.raw.files = {r.raw.text, std::string()};
    records.push_back(r);
    at += 12 + length;
  }
  const uint64_t before = zan::CMemPool::countLiveBlocks();
  run(records);
  if (zan::CMemPool::countLiveBlocks() != before)
    std::abort(); // the window must give back every block
  return 0;
}
