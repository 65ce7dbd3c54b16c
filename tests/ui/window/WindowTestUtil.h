#pragma once
// Windows for the window-system tests: the view world with a main loop on
// a virtual clock, the shared data's closer and opener, the templates of a
// timer group ("ui:update-timer-group", its system timer a "core:timer")
// and of the opener's update timer, and root views each owning a window
// renderer. Recording views and renderers write "name:event" lines (the
// native content's events with their parameters).

#include "tests/ui/views/ViewTestUtil.h"

#include "Sources/Core/Runtime/TimerQueued.h"
#include "Sources/Platform/MainLoop.h"
#include "Sources/Platform/PointerService.h"
#include "Sources/UI/Window/IntervalTimer.h"
#include "Sources/UI/Window/KeyWindowHolder.h"
#include "Sources/UI/Window/UpdateTimer.h"
#include "Sources/UI/Window/UpdateTimerGroup.h"
#include "Sources/UI/Window/WindowCloser.h"
#include "Sources/UI/Window/WindowOpener.h"

#include <functional>
#include <string>
#include <vector>

namespace windowtest {

using viewtest::Attrs;
using zantest::firstLine;
using zantest::text;

inline std::vector<std::string>& events()
{
  static std::vector<std::string> lines;
  return lines;
}

inline std::vector<std::string> takeEvents()
{
  std::vector<std::string> out;
  out.swap(events());
  return out;
}

inline void note(zan::CObject* o, const char* event)
{
  std::string name = text(o->getFullName());
  events().push_back(name.substr(name.rfind('.') + 1) + ":" + event);
}

// A view that records its hover, focus and window events; a hook may act
// on any of them and its report is the handler's.
struct RecView : zan::CView
{
  std::function<zan::CError*(RecView*, const char*, zan::CAttrList*)> hook;

  static zan::CObject* createObject() { return createInPool<RecView>(); }

  zan::CError* on(const char* event, zan::CAttrList* parameters = nullptr)
  {
    note(this, event);
    return hook ? hook(this, event, parameters) : nullptr;
  }
  zan::CError* onMouseEnter() override { return on("mouse-enter"); }
  zan::CError* onMouseExit() override { return on("mouse-exit"); }
  zan::CError* onMouseTopExit() override { return on("mouse-top-exit"); }
  zan::CError* onMouseExitTop() override { return on("mouse-exit-top"); }
  zan::CError* onMouseEnterTop() override { return on("mouse-enter-top"); }
  zan::CError* onBlur() override { return on("blur"); }
  zan::CError* onFocus(zan::CAttrList& p) override { return on("focus", &p); }
  zan::CError* onPreCloseWindow(zan::CAttrList& p) override { return on("pre-close-window", &p); }
  zan::CError* onPopupCreated(zan::CAttrList& p) override { return on("popup-created", &p); }
  zan::CError* onPopupClosed() override { return on("popup-closed"); }
};

// Answers a close request for view at once.
inline zan::CError* answerClose(zan::CView* view, zan::CAttrList& request, bool confirm)
{
  zan::CObject* closer = view->findObject(request.find("window-closer")->value.getString());
  zan::CAttrList answer;
  answer.findOrInsert("queue-id")->value.setInt(request.find("queue-id")->value.getInt());
  answer.findOrInsert("window")->value.setText(view->getFullName());
  return closer->runEvent(confirm ? "confirm-close-window" : "deny-close-window", answer);
}

// A renderer that records what the closer, the opener and its native content
// send it.
struct RecRenderer : viewtest::ShellRenderer
{
  static zan::CError* noteParams(zan::CObject* o, const char* event, zan::CAttrList& params)
  {
    std::string line = event;
    for (auto* n = params.first(); n != nullptr; n = zan::CAttrList::next(n))
    {
      // Texts quoted: a parameter's type shows.
      const bool isText = n->value.getType() == zan::CAttrValue::kString;
      const std::string value = text(n->value.getString());
      line += " " + text(n->key) + "=" + (isText ? "\"" + value + "\"" : value);
    }
    note(o->parent, line.c_str());
    return nullptr;
  }
  static zan::CObject* createObject() { return createInPool<RecRenderer>(); }
  static void initObjectClass(zan::CObjectClass* record)
  {
    zan::CWindowRenderer::initObjectClass(record);
    record->events.bindPlain("perform-close-window", [](zan::CObject* o) -> zan::CError* {
      note(o->parent, "perform-close-window");
      return nullptr;
    });
    record->events.bindWithParams("popup-changed", [](zan::CObject* o, zan::CAttrList&) -> zan::CError* {
      note(o->parent, "popup-changed");
      return nullptr;
    });
    // The native content's events, with their parameters in name order.
    record->events.bindWithParams("mouse-button", [](zan::CObject* o, zan::CAttrList& p) {
      return noteParams(o, "mouse-button", p);
    });
    record->events.bindWithParams("key-press", [](zan::CObject* o, zan::CAttrList& p) {
      return noteParams(o, "key-press", p);
    });
    record->events.bindWithParams("paint", [](zan::CObject* o, zan::CAttrList& p) {
      return noteParams(o, "paint", p);
    });
    record->events.bindWithParams("drop-files", [](zan::CObject* o, zan::CAttrList& p) {
      return noteParams(o, "drop-files", p);
    });
    record->events.bindWithParams("close-window", [](zan::CObject* o, zan::CAttrList& p) {
      return noteParams(o, "close-window", p);
    });
    record->events.bindWithParams("move-mouse-cursor", [](zan::CObject* o, zan::CAttrList& p) {
      return noteParams(o, "move-mouse-cursor", p);
    });
  }
};

// A template whose body gives the type and a few attributes.
struct AttrBody : zan::CTemplateBody
{
  zan::CString type;
  std::vector<std::pair<std::string, std::string>> attrs;
  AttrBody(const char* t, Attrs a) : type(t)
  {
    for (const auto& p : a)
      attrs.emplace_back(p.first, p.second);
  }
  const zan::CString& getTypeString() const override { return type; }
  zan::CError* readAttributes(zan::CObject* o) override
  {
    for (const auto& a : attrs)
      if (zan::CError* e = o->setAttribute(a.first.c_str(), a.second.c_str(), false))
        return e;
    return nullptr;
  }
  zan::CError* readChildren(zan::CObject*) override { return nullptr; }
};

class WindowWorld : public viewtest::ViewObjectWorld
{
protected:
  WindowWorld() : loop(&clock) {}

  void SetUp() override
  {
    ViewObjectWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"core:timer", &zan::CTimerQueued::createObject, &zan::CTimerQueued::initObjectClass},
        {"test:rec-renderer", &RecRenderer::createObject, &RecRenderer::initObjectClass},
        {"test:rec-view", &RecView::createObject, &zan::CView::initObjectClass},
        {"ui:interval-timer", &zan::CIntervalTimer::createObject, &zan::CIntervalTimer::initObjectClass},
        {"ui:update-timer", &zan::CUpdateTimer::createObject, &zan::CUpdateTimer::initObjectClass},
        {"ui:update-timer-group", &zan::CUpdateTimerGroup::createObject, &zan::CUpdateTimerGroup::initObjectClass},
        {"ui:window-closer", &zan::CWindowCloser::createObject, &zan::CWindowCloser::initObjectClass},
        {"ui:window-opener", &zan::CWindowOpener::createObject, &zan::CWindowOpener::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    zan::CWindowSharedData::sClock = [] { return sNow; };
    sNow = 0.0;
    templ("ui:update-timer-group", "ui:update-timer-group", {{"timer-tag", "system-timer-tag"}});
    templ("system-timer-tag", "core:timer", {});
    templ("opener-timer-tag", "core:timer", {});
    closer = static_cast<zan::CWindowCloser*>(add(shared, "window-closer", "ui:window-closer"));
    opener = static_cast<zan::CWindowOpener*>(
        make(shared, "ui:window-opener", "window-opener",
             {{"wait-timeout", "1.5"}, {"update-interval", "0.05"}, {"interval-timer-tag", "opener-timer-tag"}}));
    zan::headlessPointer() = zan::CHeadlessPointer();
    zan::resetKeyWindow();
    takeEvents();
    console.lines.clear();
  }

  void TearDown() override
  {
    ViewObjectWorld::TearDown();
    zan::CWindowSharedData::sClock = &zan::CWindowSharedData::moduleClock;
    zan::resetKeyWindow();
    takeEvents();
  }

  void templ(const char* name, const char* type, Attrs attrs)
  {
    zan::CObject* t = add(root, name, "template");
    t->templateBody.reset(new (zan::CMemPool::allocateOrAbort(sizeof(AttrBody))) AttrBody(type, attrs));
    root->templates.findOrAdd(name)->value = t;
  }

  RecView* rview(zan::CObject* parent, const char* name, Attrs attrs = {})
  {
    return static_cast<RecView*>(make(parent, "test:rec-view", name, attrs));
  }

  // A root view "ui.<name>" owning the renderer "ui.<name>.window-renderer"
  // (recording ones unless the types say otherwise), width x height pixels
  // at pixel scale 1.
  RecView* window(const char* name, Attrs attrs = {}, double width = 200, double height = 100,
                  zan::CObject* parent = nullptr, const char* rendererType = "test:rec-renderer",
                  const char* rootType = "test:rec-view")
  {
    zan::CObject* above = parent ? parent : ui;
    const std::string full = text(above->getFullName()) + "." + name + ".window-renderer";
    std::vector<std::pair<const char*, const char*>> all = {{"is-root-view", "1"}, {"window", full.c_str()}};
    const std::string w = std::to_string(int(width)), h = std::to_string(int(height));
    all.emplace_back("width", w.c_str());
    all.emplace_back("height", h.c_str());
    zan::CObject* made = nullptr;
    EXPECT_EQ(firstLine(above->addChild(made, rootType, name, false)), "");
    RecView* root = static_cast<RecView*>(made);
    for (const auto& a : all)
      EXPECT_EQ(firstLine(root->setAttribute(a.first, a.second, false)), "");
    for (const auto& a : attrs)
      EXPECT_EQ(firstLine(root->setAttribute(a.first, a.second, false)), "");
    EXPECT_EQ(firstLine(root->init()), "");
    EXPECT_EQ(firstLine(root->initAttrs()), "");
    add(root, "window-renderer", rendererType);
    EXPECT_EQ(firstLine(root->initChilds()), "");
    return root;
  }

  // Lays the window out and sizes its tile grid, as the renderer will.
  void lay(zan::CView* root)
  {
    ASSERT_EQ(firstLine(root->updateLayout()), "");
    const zan::CLayoutRect& r = root->area()->clipRect();
    root->sectorMap()->resize(root, r.width, r.height, 1.0);
  }

  // Runs what the bridge kept, as the main thread's bridge would deliver it.
  void deliverPosts()
  {
    std::vector<zan::CAttrList> posts;
    posts.swap(bridge.posts);
    for (zan::CAttrList& p : posts) {
      zan::CObject* listener = root->findObject(p.find("listener")->value.getString());
      if (listener) {
        EXPECT_EQ(firstLine(listener->runEvent(p.find("listener-proc")->value.getString(), p)), "");
      }
    }
  }

  static zan::CWindowRenderer* rendererOf(zan::CView* root)
  {
    return root ? root->getWindowRenderer() : nullptr;
  }

  static double sNow;
  zan::CVirtualClock clock;
  zan::CMainLoop loop;
  zan::CWindowCloser* closer = nullptr;
  zan::CWindowOpener* opener = nullptr;
};

inline double WindowWorld::sNow = 0.0;

} // namespace windowtest
