#include "Sources/UI/Window/WindowContent.h"

#include "Sources/Platform/HeadlessWindows.h"
#include "tests/ui/window/WindowTestUtil.h"

#include <gtest/gtest.h>

namespace {

using windowtest::takeEvents;
using zan::CX11Record;
using zan::CX11RecordType;

class WindowContentTest : public windowtest::WindowWorld
{
protected:
  zan::CWindowRenderer* renderer(windowtest::RecView* root)
  {
    return static_cast<zan::CWindowRenderer*>(root->findChild("window-renderer"));
  }

  void TearDown() override
  {
    zan::setWindowSystem(nullptr);
    WindowWorld::TearDown();
  }

  zan::CHeadlessWindows system;
};

CX11Record keyRecord(uint32_t keysym, const char* text)
{
  CX11Record r;
  r.type = CX11RecordType::kKeyPress;
  r.keysym = keysym;
  r.text = text;
  return r;
}

TEST_F(WindowContentTest, EventsReachTheRendererWithTypedParameters)
{
  auto* a = window("a");
  zan::CWindowContent content(renderer(a));
  auto* s = system.surface(system.createWindow(zan::CNativeWindowKind::kMain, {0, 0, 100, 80}, &content)->id());
  CX11Record press;
  press.type = CX11RecordType::kButtonPress;
  press.button = 1;
  press.state = zan::kX11ControlMask;
  press.rootX = 12.5;
  press.rootY = 7;
  s->inject(press);
  CX11Record drop;
  drop.type = CX11RecordType::kDropFiles;
  drop.files = {"/a b.wav", "123"};
  s->inject(drop);
  s->requestRedraw({10, 40, 30, 40});
  system.endRound();
  EXPECT_EQ(takeEvents(),
            (std::vector<std::string>{
              "a:mouse-button button=76 is-alt=0 is-button-down=1 is-button-l=1 is-button-r=0 is-ctrl=1 "
              "is-double-click=0 is-shift=0 x=12.5000 y=7.0000",
              "a:drop-files 0=\"/a b.wav\" 1=\"123\" count=2 x=0.0000 y=0.0000",
              "a:paint height=40.0000 width=30.0000 x=10.0000 y=40.0000"}));
  system.destroyFromOutside(s);
  EXPECT_EQ(takeEvents(), std::vector<std::string>{"a:close-window"});
}

TEST_F(WindowContentTest, KeysGoOnlyToTheKeyWindow)
{
  auto* a = window("a");
  auto* b = window("b");
  zan::CWindowContent ca(renderer(a));
  zan::CWindowContent cb(renderer(b));
  auto* sa = system.surface(system.createWindow(zan::CNativeWindowKind::kMain, {0, 0, 10, 10}, &ca)->id());
  sa->inject(keyRecord(0xFF0D, "\r"));
  EXPECT_TRUE(takeEvents().empty()) << "no key window: the host's key";
  zan::setKeyWindow(zan::gKeyWindowHolder, renderer(b));
  sa->inject(keyRecord(0xFF8D, "\r"));
  EXPECT_EQ(takeEvents(), std::vector<std::string>{"b:key-press is-alt=0 is-ctrl=0 is-shift=0 keycode=57350"});
  zan::setKeyWindow(zan::gKeyWindowHolder, renderer(a));
  sa->inject(keyRecord('x', "x"));
  EXPECT_EQ(takeEvents(), std::vector<std::string>{"a:key-press is-alt=0 is-ctrl=0 is-shift=0 keycode=120"});
  zan::CWindowContent none(nullptr);
  none.windowEvent(zan::CWindowEvent{"paint", {}});
  EXPECT_TRUE(takeEvents().empty());
}

// An open popup is a menu: Escape closes it whichever of our windows has
// the key and whether or not one of them is the key window; the key goes
// no further. Without a popup Escape is an ordinary key.
TEST_F(WindowContentTest, EscapeClosesTheActivePopupFromAnyWindow)
{
  auto* a = window("a");
  auto* opener = rview(a, "opener");
  auto* b = window("b", {}, 80, 40, opener);
  zan::CWindowContent ca(renderer(a));
  zan::CWindowContent cb(renderer(b));
  auto* sa = system.surface(system.createWindow(zan::CNativeWindowKind::kMain, {0, 0, 10, 10}, &ca)->id());
  auto* sb = system.surface(system.createWindow(zan::CNativeWindowKind::kPopup, {0, 10, 10, 10}, &cb)->id());
  const CX11Record escape = keyRecord(0xFF1B, "\x1b");
  for (zan::CHeadlessSurface* on : {sa, sb}) {
    for (zan::CWindowRenderer* key : {static_cast<zan::CWindowRenderer*>(nullptr), renderer(a)}) {
      a->sharedData()->setActivePopup(opener, renderer(b));
      if (key)
        zan::setKeyWindow(zan::gKeyWindowHolder, key);
      else
        zan::clearKeyWindow(zan::gKeyWindowHolder, renderer(a));
      on->inject(escape);
      EXPECT_EQ(takeEvents(), std::vector<std::string>{"b:close-window"});
    }
  }
  a->sharedData()->setActivePopup(nullptr, nullptr);
  zan::setKeyWindow(zan::gKeyWindowHolder, renderer(a));
  sa->inject(escape);
  EXPECT_EQ(takeEvents(), std::vector<std::string>{"a:key-press is-alt=0 is-ctrl=0 is-shift=0 keycode=57345"});
  zan::clearKeyWindow(zan::gKeyWindowHolder, renderer(a));
}

// The pointer jumps by the screen's extent less 140 when within 70 points of
// an edge of the fake 1440 x 900 screen.
TEST_F(WindowContentTest, WrapAroundMovesThePointerAcrossTheScreen)
{
  auto* a = window("a");
  zan::setWindowSystem(&system);
  struct Row
  {
    double x, y;
    const char* line; // "" : nothing sent
  };
  const Row rows[] = {
    {1380, 450, "a:move-mouse-cursor is-skip-update=1 is-wrap-around=1 x=80.0000 y=450.0000"},
    {50, 450, "a:move-mouse-cursor is-skip-update=1 is-wrap-around=1 x=1350.0000 y=450.0000"},
    {700, 450, ""},
    {2000, 450, ""}, // on no screen
  };
  for (const Row& row : rows) {
    a->sharedData()->hidInfo.x = row.x;
    a->sharedData()->hidInfo.y = row.y;
    ASSERT_EQ(windowtest::firstLine(renderer(a)->runEvent("wrap-around-mouse-cursor")), "");
    const auto lines = takeEvents();
    if (*row.line == 0)
      EXPECT_TRUE(lines.empty()) << row.x;
    else
      EXPECT_EQ(lines, std::vector<std::string>{row.line}) << row.x;
  }
}

TEST_F(WindowContentTest, PopupChangedRecordsTheActivePopupAndPopupCloseClosesIt)
{
  auto* a = window("a");
  auto* opener = rview(a, "opener");
  auto* b = window("b", {}, 80, 40, opener);
  zan::CWindowRenderer* ra = renderer(a);
  zan::CAttrList params;
  params.findOrInsert("opener")->value.setText(opener->getFullName());
  params.findOrInsert("popup")->value.setText(b->getFullName());
  ra->onPopupChanged(params);
  EXPECT_EQ(a->sharedData()->getActivePopupWindow(), renderer(b));
  ASSERT_EQ(windowtest::firstLine(ra->runEvent("popup-close")), "");
  EXPECT_EQ(takeEvents(), std::vector<std::string>{"b:close-window"});

  // Empty paths clear it; closing then does nothing.
  params.findOrInsert("opener")->value.setText("");
  params.findOrInsert("popup")->value.setText("");
  ra->onPopupChanged(params);
  EXPECT_EQ(a->sharedData()->getActivePopupWindow(), nullptr);
  ASSERT_EQ(windowtest::firstLine(ra->runEvent("popup-close")), "");
  EXPECT_TRUE(takeEvents().empty());
}

} // namespace
