// A text that changes in the editor repaints the whole of what it covered
// and covers: a frame painted after the change equals a fresh paint.

#include "tests/product/ProductEditorFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace producteditortest;

namespace {

// The pixels of the surface that differ between two framebuffers.
size_t differingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
  size_t differing = 0;
  for (size_t i = 0; i + 3 <= a.size() && i + 3 <= b.size(); i += 4)
    differing += std::equal(&a[i], &a[i] + 3, &b[i]) ? 0 : 1;
  return differing;
}

// The footer's spatial mode reads "Grand Hall"; it becomes "User" between
// the render tick that asked the window for a paint of another change (the
// Impression button's) and that paint. The frame then equals a fresh paint.
TEST_F(ProductQuickSelectors, ATextThatGotShorterLeavesNothingOfTheLongerOne)
{
  build();
  settle();
  // Factory preset 5, "Grand Hall", names its spatial mode so too.
  registry()->activateFactoryPreset(5);
  settle();
  auto* caption = find<zan::CView>("footer.spatial-mode.selector.caption");
  auto* title = find<zan::CUIParam>("footer.spatial-mode.selector.ui-param-title");
  auto* impression = find<zan::CControlArray>("header.impression.param-value-selector");
  ASSERT_TRUE(caption && title && impression && impression->objectCount() == 1);
  ASSERT_EQ(text(caption->getAttrString("title")), "Grand Hall");

  dynamic_cast<zan::CView*>(impression->object(0))->invalidate();
  ASSERT_EQ(firstLine(renderer->runEvent("render-timer")), "");
  title->setValueText(0, zan::CString("User"), 0);
  zan::headlessWindows().endRound();
  settle();
  EXPECT_EQ(text(caption->getAttrString("title")), "User");
  const std::vector<uint8_t> changed = surface->framebuffer();
  zan::CView* main = find<zan::CView>("");
  main->invalidate();
  main->invalidateSubtree();
  ASSERT_TRUE(pumpUntilPresented());
  settle();
  EXPECT_EQ(differingPixels(changed, surface->framebuffer()), 0u);
}

} // namespace
