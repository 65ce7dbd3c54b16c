// The product's editor under Xvfb (label x11): a knob's hover and scale
// labels and the status line's hint leave with the pointer, by the frame
// painted next, however it leaves the editor's window: into the host's window,
// by a warp to the screen's corner, by a host's grab taking it, or by a move
// after a drag released outside. The glow fades wholly in and out, in each
// of two editors in turn.

#include "tests/audio/ProductEditorX11Util.h"

#include "Sources/UI/Controls/Knob.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Window/WindowRenderer.h"

#include <X11/extensions/XTest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using EditorHoverX11 = editortest::ProductEditorX11;

TEST_F(EditorHoverX11, LeavingTheWindowTakesTheKnobsLabelsAndTheHintWithIt)
{
  parent = makeParent();
  ASSERT_NO_FATAL_FAILURE(open());
  zan::CKnob* knob = firstLabelledKnob(main);
  ASSERT_NE(knob, nullptr);
  const Window content = windowShowing(main);
  ASSERT_NE(content, Window(0));
  int cx = 0, cy = 0;
  ASSERT_TRUE(cornerOf(content, cx, cy));
  double kx = 0, ky = 0, kw = 0, kh = 0;
  ASSERT_TRUE(screenRectOf(knob, kx, ky, kw, kh));
  const int overX = int(kx + kw / 2), overY = int(ky + kh / 2);
  // The columns the labels can reach, the window's whole height.
  const int32_t x0 = std::max(0, int(kx) - cx - 70);
  const int32_t columns = std::min(int32_t(kw) + 140, int32_t(858) - x0);
  zan::CWindowRenderer* renderer = view->windowRenderer();
  auto region = [&] { return readWindow(content, x0, columns, 160); };
  // The knob's look without the pointer, once it holds still.
  std::vector<uint32_t> idle, seen;
  int still = 0;
  ASSERT_TRUE(pumpUntil([&] {
    std::vector<uint32_t> now = region();
    still = !now.empty() && now == seen ? still + 1 : 0;
    seen = std::move(now);
    return still >= 10;
  }));
  idle = seen;

  const struct
  {
    const char* way;
    std::function<void()> leave;
    std::function<void()> after;
  } ways[] = {
      {"into the host's window", [&] { pointerTo(cx + 100, cy + 300); }, [] {}},
      {"by a warp to the screen's corner",
       [&] {
         // The far corner: the host's window opens at the near one.
         const int screen = DefaultScreen(host);
         XWarpPointer(host, None, DefaultRootWindow(host), 0, 0, 0, 0, DisplayWidth(host, screen) - 1,
                      DisplayHeight(host, screen) - 1);
         XSync(host, False);
       },
       [] {}},
      {"by a host's grab",
       [&] {
         ASSERT_EQ(XGrabPointer(host, parent, False, ButtonPressMask | PointerMotionMask, GrabModeAsync,
                                GrabModeAsync, None, None, CurrentTime),
                   GrabSuccess);
         XSync(host, False);
       },
       [&] {
         XUngrabPointer(host, CurrentTime);
         XSync(host, False);
       }},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.way);
    pointerTo(overX, overY);
    ASSERT_TRUE(pumpUntil([&] { return knob->isHovered() && knob->knobLabels() && !statusText().empty(); }))
        << statusText();
    ASSERT_TRUE(pumpUntil([&] { return region() != idle; })) << "the labels were painted";
    w.leave();
    const int32_t paints = renderer->paintCount;
    // The frame painted after the leave no longer shows them.
    ASSERT_TRUE(pumpUntil([&] { return renderer->paintCount > paints; }));
    EXPECT_FALSE(knob->isHovered());
    EXPECT_EQ(knob->knobLabels(), nullptr);
    EXPECT_EQ(statusText(), "");
    w.after();
    pointerTo(cx + 100, cy + 300);
  }

  zan::CKnob* other = lastKnob(main);
  ASSERT_NE(other, knob);
  ASSERT_NO_FATAL_FAILURE(dragOutAndBack(knob, other, cx + 100, cy + 300));
}

// The glow fades in and out wholly in each of two editors opened in turn,
// as a host opens its instances' editors. The fade and the knob's hover
// look (a state morph) run on the same render ticks, whichever starts
// first; the glow once stayed lit after the pointer left.
TEST_F(EditorHoverX11, TheGlowFadesInAndOutWhollyInEachEditorInTurn)
{
  parent = makeParent();
  for (int editor = 0; editor < 2; ++editor) {
    SCOPED_TRACE(editor == 0 ? "the first editor" : "the second editor");
    ASSERT_NO_FATAL_FAILURE(open());
    zan::CKnob* knob = firstLabelledKnob(main);
    ASSERT_NE(knob, nullptr);
    double kx = 0, ky = 0, kw = 0, kh = 0;
    ASSERT_TRUE(screenRectOf(knob, kx, ky, kw, kh));
    for (const bool inside : {true, false}) {
      SCOPED_TRACE(inside ? "in" : "out");
      if (inside)
        pointerTo(int(kx + kw / 2), int(ky + kh / 2));
      else
        pointerTo(1430, 890);
      ASSERT_TRUE(pumpUntil([&] { return knob->isHovered() == inside; }));
      EXPECT_TRUE(pumpUntil([&] { return !knob->isFading() && !knob->isMorphRunning(); }))
          << "glow " << knob->fadeLevel() << (knob->isMorphRunning() ? ", the hover look still changing" : "");
      EXPECT_EQ(knob->fadeLevel(), inside ? 1.0 : 0.0);
      EXPECT_FALSE(knob->isRenderListening());
    }
    ASSERT_EQ(view->removed(), Steinberg::kResultOk);
    view = nullptr;
    main = nullptr;
  }
}

} // namespace

