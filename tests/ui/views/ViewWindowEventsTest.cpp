// The view's window, popup and error-window events and what a layout result
// sends: windows of recording renderers, popups opened through the real
// window opener.

#include "tests/ui/window/WindowTestUtil.h"

#include "Sources/UI/Layout/ViewArea.h"

#include <cmath>

namespace {

using namespace windowtest;

// Also records the bounds and minimise requests.
struct EvRenderer : RecRenderer
{
  static zan::CObject* createObject() { return createInPool<EvRenderer>(); }
  static void initObjectClass(zan::CObjectClass* record)
  {
    RecRenderer::initObjectClass(record);
    record->events.bindWithParams("update-window-bounds", [](zan::CObject* o, zan::CAttrList&) -> zan::CError* {
      note(o->parent, "update-window-bounds");
      return nullptr;
    });
    record->events.bindWithParams("minimize-window", [](zan::CObject* o, zan::CAttrList&) -> zan::CError* {
      note(o->parent, "minimize-window");
      return nullptr;
    });
  }
};

// A view that records the results reaching it (with their source) and the
// wheel, then runs the view's own handlers.
struct EvView : zan::CView
{
  static zan::CObject* createObject() { return createInPool<EvView>(); }
  zan::CError* onPopupResult(zan::CAttrList& p) override
  {
    auto* source = p.find("source");
    const std::string line = "popup-result " + (source ? text(source->value.getString()) : std::string("-"));
    note(this, line.c_str());
    return CView::onPopupResult(p);
  }
  zan::CError* onMouseWheel(zan::CAttrList& p) override
  {
    note(this, ("mouse-wheel " + zantest::param(p, "delta")).c_str());
    return nullptr;
  }
};

// The root view of a popup made by the opener: its renderer is its own
// child "window-renderer".
struct PopupView : zan::CView
{
  static zan::CObject* createObject() { return createInPool<PopupView>(); }
  zan::CError* init() override
  {
    if (zan::CError* e = setAttribute("window", getFullName() + ".window-renderer", false))
      return e;
    return CView::init();
  }
  zan::CError* initChilds() override
  {
    zan::CObject* made = nullptr;
    if (zan::CError* e = addChild(made, "test:ev-renderer", "window-renderer", false))
      return e;
    return CView::initChilds();
  }
};

class ViewWindowEventsTest : public WindowWorld
{
protected:
  void SetUp() override
  {
    WindowWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"test:ev-renderer", &EvRenderer::createObject, &EvRenderer::initObjectClass},
        {"test:ev-view", &EvView::createObject, &zan::CView::initObjectClass},
        {"test:popup-view", &PopupView::createObject, &zan::CView::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    templ("menu-tag", "test:popup-view", {{"is-root-view", "1"}});
    templ("local-tag", "test:popup-view", {{"is-root-view", "1"}, {"is-popup-window", "1"}});
    win = window("win", {}, 400, 200, nullptr, "test:ev-renderer");
    // A box at (100, 40) of 200 x 30 pixels once the scale is 2.
    anchor = ev(win, "anchor",
                {{"placement", "overlay"}, {"outer-border", "l50 t20"}, {"width", "100"}, {"height", "15"}});
    takeEvents();
    console.lines.clear();
  }

  EvView* ev(zan::CObject* parent, const char* name, Attrs attrs = {})
  {
    return static_cast<EvView*>(make(parent, "test:ev-view", name, attrs));
  }

  // Drawing scale s and pixel scale p on the window, laid out again.
  void scaleWindow(double s, double p)
  {
    zan::CViewAreaScale* record = win->area()->scaleRecord();
    record->pixelScale = p;
    record->invPixelScale = 1.0 / p;
    record->drawingScale = s;
    record->invDrawingScale = 1.0 / s;
    win->area()->setPixelScale(s, p);
    lay(win);
  }

  std::string toggle(zan::CView* v, Attrs params)
  {
    zan::CAttrList p;
    for (const auto& a : params)
      p.findOrInsert(a.first)->value.setText(a.second);
    return firstLine(v->runEvent("popup-toggle", p));
  }

  zan::CView* popup(const char* name) { return dynamic_cast<zan::CView*>(anchor->findChild(name)); }

  RecView* win = nullptr;
  EvView* anchor = nullptr;
};

TEST_F(ViewWindowEventsTest, TaggedPopupTogglesAndCountsItsNames)
{
  // First toggle opens "popup-1", recorded in the main root's map.
  EXPECT_EQ(toggle(anchor, {{"popup-tag", "menu-tag"}}), "");
  ASSERT_NE(popup("popup-1"), nullptr);
  EXPECT_FALSE(anchor->isLocalPopupOpen());
  takeEvents();

  // The second closes it and opens nothing.
  EXPECT_EQ(toggle(anchor, {{"popup-tag", "menu-tag"}}), "");
  EXPECT_EQ(takeEvents(), std::vector<std::string>{"popup-1:close-window"});
  EXPECT_EQ(popup("popup-2"), nullptr);

  // Always-create closes and reopens; the new popup waits until the old
  // window is really gone.
  EXPECT_EQ(toggle(anchor, {{"popup-tag", "menu-tag"}, {"is-popup-toggle-always-create", "1"}}), "");
  EXPECT_EQ(takeEvents(), std::vector<std::string>{"popup-1:close-window"});
  EXPECT_EQ(popup("popup-2"), nullptr);
  EXPECT_EQ(opener->requestCount(), 1);
  zan::CObject::destroyObject(popup("popup-1"));
  EXPECT_EQ(firstLine(opener->onUpdateTimer()), "");
  ASSERT_NE(popup("popup-2"), nullptr);
  EXPECT_EQ(shared->popupCounter, 2u);

  // A mapped window that no longer exists is not closed: the toggle opens.
  zan::CObject::destroyObject(popup("popup-2"));
  takeEvents();
  EXPECT_EQ(toggle(anchor, {{"popup-tag", "menu-tag"}}), "");
  EXPECT_TRUE(takeEvents().empty());
  EXPECT_NE(popup("popup-3"), nullptr);
}

TEST_F(ViewWindowEventsTest, LocalPopupIsClosedThroughItsPathAndForgottenWhenGone)
{
  EXPECT_EQ(toggle(anchor, {{"popup-tag", "local-tag"}}), "");
  ASSERT_NE(popup("popup-1"), nullptr);
  EXPECT_TRUE(anchor->isLocalPopupOpen());
  EXPECT_EQ(takeEvents(), std::vector<std::string>{"win:popup-changed"});

  EXPECT_EQ(toggle(anchor, {{"popup-tag", "local-tag"}}), "");
  EXPECT_EQ(takeEvents(), std::vector<std::string>{"popup-1:close-window"});
  EXPECT_FALSE(anchor->isLocalPopupOpen());

  // Opened again, then destroyed behind the view's back: the next toggle
  // drops the stale path and opens a new popup.
  EXPECT_EQ(toggle(anchor, {{"popup-tag", "local-tag"}}), "");
  zan::CObject::destroyObject(popup("popup-2"));
  takeEvents();
  EXPECT_EQ(toggle(anchor, {{"popup-tag", "local-tag"}}), "");
  EXPECT_EQ(takeEvents(), std::vector<std::string>{"win:popup-changed"});
  EXPECT_NE(popup("popup-3"), nullptr);
  EXPECT_TRUE(anchor->isLocalPopupOpen());

  // An empty window parameter forgets the path but still counts as open.
  zan::CAttrList created;
  created.findOrInsert("is-local-popup")->value.setInt(1);
  EXPECT_EQ(firstLine(anchor->runEvent("popup-created", created)), "");
  EXPECT_TRUE(anchor->isLocalPopupOpen());
  EXPECT_EQ(toggle(anchor, {}), ""); // no path, no tag: nothing
  EXPECT_TRUE(takeEvents().empty());
}

// A list's sub-list: a local request of a view inside a tagged popup opens
// the view's own popup, though its tag maps to the popup the view lies in.
TEST_F(ViewWindowEventsTest, LocalRequestFromInsideATaggedPopupLeavesThatPopupOpen)
{
  EXPECT_EQ(toggle(anchor, {{"popup-tag", "menu-tag"}}), "");
  zan::CView* menu = popup("popup-1");
  ASSERT_NE(menu, nullptr);
  EvView* item = ev(menu, "item", {{"placement", "overlay"}, {"width", "50"}, {"height", "10"}});
  ASSERT_EQ(firstLine(menu->updateLayout()), "");
  takeEvents();

  EXPECT_EQ(toggle(item, {{"popup-tag", "menu-tag"}, {"is-local-popup", "1"}}), "");
  for (const std::string& event : takeEvents())
    EXPECT_EQ(event.find("close-window"), std::string::npos) << event;
  EXPECT_NE(item->findChild("popup-2"), nullptr);
  EXPECT_TRUE(item->isLocalPopupOpen());

  // The opener's own toggle still finds the menu by its tag.
  EXPECT_EQ(toggle(anchor, {{"popup-tag", "menu-tag"}}), "");
  EXPECT_EQ(takeEvents(), std::vector<std::string>{"popup-1:close-window"});
}

TEST_F(ViewWindowEventsTest, PopupPositionAndWidthFollowTheScales)
{
  scaleWindow(2.0, 2.0);
  ASSERT_DOUBLE_EQ(anchor->area()->totalRect().x, 100.0);
  ASSERT_DOUBLE_EQ(anchor->area()->totalRect().width, 200.0);
  zan::CWindowRenderer* renderer = rendererOf(win);
  ASSERT_EQ(firstLine(renderer->setAttrDouble("actual-x", 300.0, false)), "");
  ASSERT_EQ(firstLine(renderer->setAttrDouble("actual-y", 500.0, false)), "");

  struct Case
  {
    const char* name;
    Attrs params;
    double x, y;
    double width; // 0: "compact"
    bool manual;
  };
  const Case cases[] = {
      // Below the view: (100, 40 + 30 + 4 x 2) pixels, half as many points.
      {"popup-1", {{"shift-y", "4"}, {"is-same-width", "1"}, {"width-modif", "10"}}, 300 + 50, 500 + 78 * 0.5,
       110, false},
      // Manual: the shifts alone, and the width the content asks for.
      {"popup-2", {{"shift-x", "3"}, {"shift-y", "4"}, {"is-manual-coords", "1"}}, 300 + 3, 500 + 4, 0, true},
      // A width the opener names stays, in interface units.
      {"popup-3", {{"popup-width", "180"}}, 300 + 50, 500 + 35, 180, false},
  };
  for (const Case& c : cases) {
    for (const char* earlier : {"popup-1", "popup-2"})
      if (zan::CObject* open = anchor->findChild(earlier))
        zan::CObject::destroyObject(open);
    zan::CAttrList p;
    p.findOrInsert("popup-tag")->value.setText("menu-tag");
    p.findOrInsert("tag")->value.setText("dropped");
    for (const auto& a : c.params)
      p.findOrInsert(a.first)->value.setText(a.second);
    ASSERT_EQ(firstLine(anchor->runEvent("popup-toggle", p)), "") << c.name;
    zan::CObject* root = anchor->findChild(c.name);
    ASSERT_NE(root, nullptr) << c.name;
    EXPECT_DOUBLE_EQ(root->getAttrDouble("window-x"), c.x) << c.name;
    EXPECT_DOUBLE_EQ(root->getAttrDouble("window-y"), c.y) << c.name;
    if (c.width > 0)
      EXPECT_DOUBLE_EQ(root->getAttrDouble("popup-width"), c.width) << c.name;
    else
      EXPECT_EQ(text(root->getAttrString("popup-width")), "compact") << c.name;
    EXPECT_EQ(text(root->getAttrString("opener")), "ui.win.anchor") << c.name;
    EXPECT_EQ(text(root->getAttrString("window-tag")), "menu-tag") << c.name;
    EXPECT_EQ(root->getAttrBool("is-manual-coords"), c.manual) << c.name;
    for (const char* gone : {"shift-x", "shift-y", "is-same-width", "width-modif", "tag"})
      EXPECT_EQ(root->attributes.find(gone), nullptr) << c.name << " " << gone;
  }
}

TEST_F(ViewWindowEventsTest, CloseRequestsAreAnsweredAndWindowEventsReachTheRenderer)
{
  // Confirmed at once by default.
  const uint32_t id = closer->beginQueue(rendererOf(win)->getFullName());
  closer->addQueueWindow(id, anchor->getFullName());
  EXPECT_EQ(firstLine(closer->runQueue(id)), "");
  EXPECT_EQ(takeEvents(), std::vector<std::string>{"win:perform-close-window"});

  // A closer that is not there is reported.
  zan::CAttrList request;
  request.findOrInsert("queue-id")->value.setInt(7);
  request.findOrInsert("window-closer")->value.setText("ui.nowhere");
  EXPECT_EQ(firstLine(anchor->runEvent("pre-close-window", request)),
            "Unable to find object 'ui.nowhere' ('ui.nowhere') at ui.win.anchor.");

  // A bridged denial goes out through the closer's bridge.
  request.findOrInsert("window-closer")->value.setText(closer->getFullName());
  bridge.posts.clear();
  EXPECT_EQ(firstLine(anchor->answerCloseRequest(request, false, true)), "");
  ASSERT_EQ(bridge.posts.size(), 1u);
  EXPECT_EQ(zantest::param(bridge.posts[0], "listener-proc"), "deny-close-window");
  EXPECT_EQ(zantest::param(bridge.posts[0], "queue-id"), "7");
  EXPECT_EQ(zantest::param(bridge.posts[0], "window"), "ui.win.anchor");

  EXPECT_EQ(firstLine(anchor->runEvent("close-window")), "");
  EXPECT_EQ(firstLine(anchor->runEvent("minimize-window")), "");
  EXPECT_EQ(takeEvents(), (std::vector<std::string>{"win:close-window", "win:minimize-window"}));

  // Without a renderer the events succeed doing nothing.
  zan::CView* lone = cview(ui, "lone", {{"is-root-view", "1"}, {"window", "ui.nothing"}});
  for (const char* event : {"close-window", "minimize-window", "drop-files", "popup-closed"})
    EXPECT_EQ(firstLine(lone->runEvent(event)), "") << event;
  EXPECT_EQ(toggle(lone, {{"popup-tag", "menu-tag"}}), "");
  EXPECT_EQ(lone->findChild("popup-1"), nullptr);
  EXPECT_TRUE(takeEvents().empty());
}

TEST_F(ViewWindowEventsTest, PopupResultsAreForwardedAndCyclesCut)
{
  // The popup window is the active one, so "popup-close" closes it.
  RecView* pop = window("pop", {}, 100, 50, nullptr, "test:ev-renderer");
  shared->setActivePopup(anchor, rendererOf(pop));
  EvView* item = ev(pop, "item", {{"popup-result-target", "ui.win.anchor"}});
  takeEvents();
  zan::CAttrList result;
  result.findOrInsert("value")->value.setInt(3);
  EXPECT_EQ(firstLine(item->runEvent("popup-result", result)), "");
  EXPECT_EQ(takeEvents(), (std::vector<std::string>{"item:popup-result -", "anchor:popup-result ui.pop.item",
                                                    "pop:close-window", "pop:close-window"}));

  // A view that is its own target stops at once.
  ASSERT_EQ(firstLine(anchor->setAttribute("popup-result-target", "ui.win.anchor", true)), "");
  console.lines.clear();
  EXPECT_EQ(firstLine(anchor->runEvent("popup-result", result)), "");
  EXPECT_EQ(console.lines, std::vector<std::string>{"Infinite loop caused by popup-result-target // ui.win.anchor"});

  // A cycle of two: sixteen forwards, then the same line once.
  ASSERT_EQ(firstLine(anchor->setAttribute("popup-result-target", "ui.pop.item", true)), "");
  takeEvents();
  console.lines.clear();
  EXPECT_EQ(firstLine(item->runEvent("popup-result", result)), "");
  int results = 0;
  for (const std::string& line : takeEvents())
    results += line.find(":popup-result") != std::string::npos;
  EXPECT_EQ(results, 1 + zan::CView::kMaxPopupResultLevels);
  ASSERT_EQ(console.lines.size(), 1u);
  EXPECT_EQ(console.lines[0].rfind("Infinite loop caused by popup-result-target", 0), 0u);

  // The loop guard is released: a plain result forwards again.
  ASSERT_EQ(firstLine(anchor->setAttribute("popup-result-target", "", true)), "");
  EXPECT_EQ(firstLine(item->runEvent("popup-result", result)), "");
  EXPECT_EQ(takeEvents()[1], "anchor:popup-result ui.pop.item");
}

TEST_F(ViewWindowEventsTest, LayoutResultsSendBoundsAndAreaUpdates)
{
  zantest::Probe* probe = this->probe(ui, "probe");
  probe->listenObject(anchor->getFullName(), "view-area-update", "ping");
  EXPECT_EQ(firstLine(anchor->runEvent("request-view-area-updates")), "");
  zantest::recorder().take();

  // A new layout: the root asks for its bounds, the moved view reports.
  scaleWindow(2.0, 2.0);
  EXPECT_EQ(takeEvents(), std::vector<std::string>{"win:update-window-bounds"});
  EXPECT_EQ(zantest::recorder().take().size(), 1u);

  // The same result again: bounds again, no area update. Changes within the
  // rounding of the coordinates count as none.
  const zan::CLayoutRect total = anchor->lastTotalRect();
  const zan::CLayoutRect clip = anchor->lastClipRect();
  EXPECT_EQ(firstLine(win->handleViewAreaUpdate(win->lastTotalRect(), win->lastClipRect())), "");
  EXPECT_EQ(firstLine(anchor->handleViewAreaUpdate(total, clip)), "");
  zan::CLayoutRect nudged = total;
  nudged.x = std::nextafter(total.x, 1e9);
  EXPECT_EQ(firstLine(anchor->handleViewAreaUpdate(nudged, clip)), "");
  EXPECT_EQ(takeEvents(), std::vector<std::string>{"win:update-window-bounds"});
  EXPECT_TRUE(zantest::recorder().take().empty());

  // A real move reports; a view that never asked does not.
  nudged.x = total.x + 1e-9;
  EXPECT_EQ(firstLine(anchor->handleViewAreaUpdate(nudged, clip)), "");
  EXPECT_EQ(zantest::recorder().take().size(), 1u);
  EXPECT_DOUBLE_EQ(anchor->lastTotalRect().x, nudged.x);
  EvView* quiet = ev(win, "quiet");
  probe->listenObject(quiet->getFullName(), "view-area-update", "ping");
  EXPECT_EQ(firstLine(quiet->handleViewAreaUpdate(total, clip)), "");
  EXPECT_TRUE(zantest::recorder().take().empty());
}

TEST_F(ViewWindowEventsTest, AutoRatiosFollowTheCompactSize)
{
  EvView* list = ev(win, "list",
                    {{"is-scrollable", "1"}, {"is-auto-ratio-x", "1"}, {"is-auto-ratio-y", "1"}, {"width", "300"},
                     {"height", "100"}, {"placement", "top"}});
  EvView* bar = ev(ev(list, "scroller-v"), "bar");
  (void)bar;
  zantest::Probe* probe = this->probe(ui, "probe");
  probe->listenObject(list->getFullName(), "update-scroller", "ping");

  struct Case
  {
    double clipWidth, compactWidth, offsetBefore, ratio, offsetAfter;
  };
  const Case cases[] = {
      {300, 1000, 0.9, 0.3, 0.7},   // the offset is pulled back
      {300, 1000, 0.2, 0.3, 0.2},   // one that fits stays
      {300, 0.5, 0.5, 1.0, 0.0},    // no compact size: everything shows
      {300, 301.5, 0.0, 1.0, 0.0},  // 0.995 snaps to 1
      {1000, 300, 0.0, 1.0, 0.0},   // more room than content
  };
  for (const Case& c : cases) {
    list->area()->setCompactWidth(c.compactWidth);
    list->area()->setCompactHeight(400);
    ASSERT_EQ(firstLine(list->setAttrDouble("offset-x", c.offsetBefore, true)), "");
    ASSERT_EQ(firstLine(list->setAttrDouble("offset-y", 0.9, true)), "");
    ASSERT_EQ(firstLine(list->updateLayout()), "");
    zantest::recorder().take();
    const zan::CLayoutRect clip{0, 0, c.clipWidth, 100};
    ASSERT_EQ(firstLine(list->handleViewAreaUpdate(clip, clip)), "");
    EXPECT_DOUBLE_EQ(list->getAttrDouble("ratio-x"), c.ratio) << c.clipWidth << " of " << c.compactWidth;
    EXPECT_DOUBLE_EQ(list->getAttrDouble("offset-x"), c.offsetAfter) << c.clipWidth << " of " << c.compactWidth;
    EXPECT_DOUBLE_EQ(list->getAttrDouble("ratio-y"), 0.25);
    EXPECT_DOUBLE_EQ(list->getAttrDouble("offset-y"), 0.75);
    EXPECT_EQ(zantest::recorder().take().size(), 1u) << "update-scroller";
  }

  // The wheel goes to the scroller's bar; a view that does not scroll has none.
  zan::CAttrList wheel;
  wheel.findOrInsert("delta")->value.setInt(-1);
  EXPECT_EQ(firstLine(list->passMouseWheelToScroller(wheel)), "");
  EXPECT_EQ(takeEvents(), std::vector<std::string>{"bar:mouse-wheel -1"});
  EXPECT_EQ(anchor->findScrollerBar(), nullptr);
  EXPECT_EQ(firstLine(anchor->passMouseWheelToScroller(wheel)), "");

  // Not scrollable: auto ratio does nothing.
  EvView* flat = ev(win, "flat", {{"is-auto-ratio-x", "1"}});
  const zan::CLayoutRect clip{0, 0, 10, 10};
  EXPECT_EQ(firstLine(flat->handleViewAreaUpdate(clip, clip)), "");
  EXPECT_EQ(flat->attributes.find("ratio-x"), nullptr);
}

TEST_F(ViewWindowEventsTest, ErrorWindowShowsTheFirstLineOfAReport)
{
  templ("error-tag", "test:popup-view", {{"is-root-view", "1"}});
  ASSERT_EQ(firstLine(anchor->setAttribute("win-error-message-tag", "error-tag", true)), "");
  zan::CError* report = ZAN_ERROR_NEW(zan::gEmptyString, "@zanstr_Test_error_Full \t Disk full. \r");
  report = ZAN_ERROR_ADD(report, zan::gEmptyString, "@zanstr_Test_error_Outer Saving failed.");
  EXPECT_TRUE(anchor->showErrorWindow(report, "  Oops\n", false));
  zan::CObject* shown = anchor->findChild("popup-1");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(text(shown->getAttrString("title")), "Oops");
  EXPECT_EQ(text(shown->getAttrString("title-message")), "Disk full.");
  EXPECT_EQ(shown->getAttrInt("is-copy-to-clipboard-hidden"), 1);
  EXPECT_EQ(text(shown->getAttrString("owner-window")), "ui.win");
  EXPECT_EQ(text(shown->getAttrString("window-tag")), "error-tag");

  // Nothing to show: false.
  EXPECT_FALSE(anchor->showErrorWindow(nullptr, "Oops", true));

  // The opener shows a creation failure there when asked to (on its next
  // pass: the request comes while it opens).
  zan::CObject::destroyObject(shown);
  zan::CAttrList p;
  EXPECT_EQ(firstLine(shared->openWindow("ui.win.anchor", "no-such-tag", "x", p, "", true)), "");
  EXPECT_EQ(firstLine(opener->onUpdateTimer()), "");
  zan::CObject* second = anchor->findChild("popup-2");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(text(second->getAttrString("title-message")), "Run-time template 'no-such-tag' does not exist.");
  EXPECT_EQ(second->attributes.find("title"), nullptr);
  EXPECT_EQ(second->getAttrInt("is-copy-to-clipboard-hidden"), 0);

  // An error window that cannot open, or none at all: the console has the text.
  ASSERT_EQ(firstLine(anchor->setAttribute("win-error-message-tag", "missing-tag", true)), "");
  console.lines.clear();
  EXPECT_TRUE(anchor->showErrorWindow(ZAN_ERROR_NEW(zan::gEmptyString, "@zanstr_Test_error_A First."), "", true));
  ASSERT_FALSE(console.lines.empty());
  EXPECT_EQ(console.lines[0], "Run-time template 'missing-tag' does not exist.");
  ASSERT_EQ(firstLine(anchor->setAttribute("win-error-message-tag", "", true)), "");
  console.lines.clear();
  EXPECT_TRUE(anchor->showErrorWindow(ZAN_ERROR_NEW(zan::gEmptyString, "@zanstr_Test_error_B Second."), "", true));
  EXPECT_EQ(console.lines, std::vector<std::string>{"Second. // ui.win.anchor"});
}

} // namespace
