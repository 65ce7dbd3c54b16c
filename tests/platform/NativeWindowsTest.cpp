#include "Sources/Platform/HeadlessWindows.h"

#include "Sources/Platform/MainLoop.h"
#include "Sources/Platform/PointerService.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using zan::CHeadlessSurface;
using zan::CHeadlessWindows;
using zan::CNativeRect;
using zan::CNativeWindowKind;
using zan::CWindowEvent;
using zan::CX11Record;
using zan::CX11RecordType;

namespace {

// Stores events in order; onEvent lets a test act during delivery, as the close test does.
struct Sink : zan::CWindowEventSink
{
  std::vector<CWindowEvent> events;
  std::function<void(const CWindowEvent&)> onEvent;
  void windowEvent(const CWindowEvent& event) override
  {
    events.push_back(event);
    if (onEvent)
      onEvent(event);
  }
};

CX11Record expose(int32_t x, int32_t y, int32_t w, int32_t h)
{
  CX11Record r;
  r.type = CX11RecordType::kExpose;
  r.rect = {x, y, w, h};
  return r;
}

// The ASSERT on the name stops the check before find runs on an event of another kind.
void expectPaint(const CWindowEvent& e, double x, double y, double w, double h)
{
  ASSERT_EQ(e.name, "paint");
  EXPECT_EQ(e.find("x")->doubleValue, x);
  EXPECT_EQ(e.find("y")->doubleValue, y);
  EXPECT_EQ(e.find("width")->doubleValue, w);
  EXPECT_EQ(e.find("height")->doubleValue, h);
}

TEST(HeadlessWindows, ContentViewsNeedAKnownParent)
{
  CHeadlessWindows system;
  Sink sink;
  // Parent id 0 and the unregistered 4242 both give null.
  EXPECT_EQ(system.createContentView(0, {0, 0, 100, 50}, &sink), nullptr);
  EXPECT_EQ(system.createContentView(4242, {0, 0, 100, 50}, &sink), nullptr);
  const uint64_t parent = system.addParentWindow();
  zan::CNativeSurface* view = system.createContentView(parent, {0, 0, 100, 50}, &sink);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isEmbedded());
  EXPECT_EQ(system.surface(view->id())->parentId(), parent);
  zan::CNativeSurface* popup = system.createWindow(CNativeWindowKind::kPopup, {300, 200, 80, 40}, &sink);
  EXPECT_FALSE(popup->isEmbedded());
  EXPECT_EQ(popup->kind(), CNativeWindowKind::kPopup);
  EXPECT_NE(popup->id(), view->id());
  // Only the content view remains.
  system.destroySurface(popup);
  EXPECT_EQ(system.surfaces().size(), 1u);
  EXPECT_TRUE(sink.events.empty());
}

TEST(HeadlessWindows, FakeScreenWarpsFramesAndCursor)
{
  CHeadlessWindows system;
  const auto screens = system.screens();
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0].frame.width, 1440.0);
  EXPECT_EQ(screens[0].frame.height, 900.0);
  EXPECT_EQ(screens[0].visibleFrame.height, 900.0);
  system.warpPointer(700.0, 450.0);
  ASSERT_EQ(system.warps.size(), 1u);
  EXPECT_EQ(system.warps[0].x, 700.0);
  // Warping also moves the headless pointer's state.
  EXPECT_EQ(zan::headlessPointer().state.y, 450.0);
  Sink sink;
  zan::CNativeSurface* w = system.createWindow(CNativeWindowKind::kMain, {10, 20, 30, 40}, &sink);
  w->setFrame({50, 60, 70, 80});
  ASSERT_EQ(system.frameCalls.size(), 1u);
  EXPECT_EQ(system.frameCalls[0].frame.x, 50.0);
  EXPECT_EQ(system.surface(w->id())->fbWidth(), 70);
  system.setCursor(3);
  EXPECT_EQ(system.cursorCalls, std::vector<int32_t>{3});
}

// The presenter fills the framebuffer; a pixel scale of 2 shows every other
// source pixel.
TEST(HeadlessWindows, PresenterFeedsTheFramebuffer)
{
  CHeadlessWindows system;
  Sink sink;
  CHeadlessSurface* s =
    system.surface(system.createWindow(CNativeWindowKind::kMain, {0, 0, 4, 4}, &sink)->id());
  // 4 x 4 source, pixel (x, y) has red x*16, green y*16.
  std::vector<uint8_t> pixels(4 * 4 * 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      pixels[(y * 4 + x) * 4 + 0] = uint8_t(x * 16);
      pixels[(y * 4 + x) * 4 + 1] = uint8_t(y * 16);
      pixels[(y * 4 + x) * 4 + 2] = 7;
    }
  // The 4x4 source is shown in a 2x2 destination at (1,1), so destination pixel (1+i, 1+j) takes
  // source (2i, 2j). For example, (2,1) takes source (2,0): red 32 (0x20), green 0, blue 7, giving
  // 0x200007.
  s->presenter().present({pixels.data(), 16, 4, 4}, {0, 0, 4, 4}, {1, 1, 2, 2});
  EXPECT_EQ(s->pixel(0, 0), 0u);
  EXPECT_EQ(s->pixel(1, 1), 0x000007u);
  EXPECT_EQ(s->pixel(2, 1), 0x200007u);
  EXPECT_EQ(s->pixel(2, 2), 0x202007u);
  EXPECT_EQ(s->pixel(3, 3), 0u);
  // A destination partly outside is clipped, not written past the buffer.
  s->presenter().present({pixels.data(), 16, 4, 4}, {0, 0, 4, 4}, {2, 2, 4, 4});
  EXPECT_EQ(s->pixel(3, 3), 0x101007u);
  EXPECT_EQ(s->presentCount(), 2);
}

TEST(HeadlessWindows, RedrawsMergeIntoOnePaintPerLoopRound)
{
  zan::CVirtualClock clock;
  zan::CMainLoop loop(&clock);
  CHeadlessWindows system;
  Sink sink;
  CHeadlessSurface* s =
    system.surface(system.createWindow(CNativeWindowKind::kMain, {0, 0, 200, 100}, &sink)->id());
  // The expose only queues a redraw; the paint arrives on the loop round.
  s->inject(expose(10, 40, 30, 40));
  EXPECT_TRUE(sink.events.empty());
  loop.runPending();
  ASSERT_EQ(sink.events.size(), 1u);
  expectPaint(sink.events[0], 10, 40, 30, 40);

  s->inject(expose(10, 40, 30, 40));
  // The union of x 10–40 by y 40–80 with x 50–60 by y 5–15 is x 10–60 by y 5–80, which is 50 by
  // 75.
  s->requestRedraw({50, 5, 10, 10});
  s->requestRedraw({0, 0, 0, 10}); // empty: ignored
  loop.runPending();
  ASSERT_EQ(sink.events.size(), 2u);
  expectPaint(sink.events[1], 10, 5, 50, 75);
  // Nothing is pending, so no further paint comes.
  loop.runPending();
  EXPECT_EQ(sink.events.size(), 2u);
}

TEST(HeadlessWindows, OutsideDestructionSendsCloseUnlessDeclined)
{
  CHeadlessWindows system;
  Sink sink;
  zan::CNativeSurface* a = system.createWindow(CNativeWindowKind::kMain, {0, 0, 10, 10}, &sink);
  zan::CNativeSurface* b = system.createWindow(CNativeWindowKind::kModal, {0, 0, 10, 10}, &sink);
  const uint64_t bId = b->id();
  CX11Record destroy;
  destroy.type = CX11RecordType::kDestroy;
  // An outside destroy sends close-window and removes the surface.
  system.surface(a->id())->inject(destroy);
  ASSERT_EQ(sink.events.size(), 1u);
  EXPECT_EQ(sink.events[0].name, "close-window");
  EXPECT_EQ(system.surfaces().size(), 1u);

  // After declining, the destroy removes the surface without an event.
  b->setDontNeedDestroyZanWindow();
  system.surface(bId)->inject(destroy);
  EXPECT_EQ(sink.events.size(), 1u);
  EXPECT_TRUE(system.surfaces().empty());

  // A sink that ends the surface itself while it hears "close-window".
  zan::CNativeSurface* c = system.createWindow(CNativeWindowKind::kFloating, {0, 0, 10, 10}, &sink);
  // The sink destroys the surface while it hears close-window; there is still one event and the
  // surface is gone.
  sink.onEvent = [&](const CWindowEvent&) { system.destroySurface(c); };
  system.destroyFromOutside(c);
  EXPECT_EQ(sink.events.size(), 2u);
  EXPECT_TRUE(system.surfaces().empty());
}

TEST(HeadlessWindows, InjectedInputReachesTheSink)
{
  CHeadlessWindows system;
  Sink sink;
  CHeadlessSurface* s =
    system.surface(system.createWindow(CNativeWindowKind::kMain, {0, 0, 10, 10}, &sink)->id());
  CX11Record r;
  r.type = CX11RecordType::kButtonPress;
  r.button = 1;
  s->inject(r);
  // Pressing button 6 adds no event: the two events come from the first press and the scale
  // change.
  r.button = 6;
  s->inject(r);
  s->setBackingScale(2.0);
  ASSERT_EQ(sink.events.size(), 2u);
  EXPECT_EQ(sink.events[0].name, "mouse-button");
  EXPECT_EQ(sink.events[1].name, "update-pixel-size");
  EXPECT_EQ(s->backingScale(), 2.0);
}

} // namespace
