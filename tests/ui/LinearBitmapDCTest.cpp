/*
 * Checks how CLinearBitmapDC hands the dirty part of its bitmap to a presenter. Each case sizes
 * the bitmap to its placement, fills it with the test pattern, sets scale and step, and draws once
 * into a CMemoryPresenter. It then compares the one presentation's source rectangle in bitmap
 * pixels, its destination rectangle in view units, and its pixels with the bitmap's own. A second
 * test lists calls that must present nothing.
 */
#include "Sources/Other/Raster/LinearBitmapDC.h"

#include "Sources/Platform/BitmapPresenter.h"
#include "tests/ui/RasterTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using zan::CIntRect;
using zan::CLinearBitmapDC;
using zan::CMemoryPresenter;
using zan::CPresentRect;

namespace {

CIntRect rectOf(const CPresentRect& r)
{
  return CIntRect{r.x, r.y, r.width, r.height};
}

TEST(LinearBitmapDC, DirtyPartWidenedToTheStepAndScaledForTheView)
{
  // Worked case "scale 2, step 2": dirty {241,145,3,3} lies at {1,1,3,3} within the placement and
  // widens to the 2-pixel grid as {0,0,4,4}; (240,144) and 4 divided by 2 give {120,72,2,2}. In
  // the rounding case 1.5, 2.5, 3.5 and 4.5 become 2, 3, 4 and 5.
  struct Case
  {
    const char* what;
    double scale;
    int32_t step;
    CIntRect placement;
    CIntRect dirty;
    CIntRect source;
    CIntRect destination;
  } cases[] = {
      {"scale 1.5, step 15", 1.5, 15, {240, 150, 240, 150}, {250, 160, 10, 10}, {0, 0, 30, 30}, {160, 100, 20, 20}},
      {"scale 1", 1.0, 1, {240, 144, 240, 144}, {250, 150, 10, 7}, {10, 6, 10, 7}, {250, 150, 10, 7}},
      {"scale 2, step 2", 2.0, 2, {240, 144, 240, 144}, {241, 145, 3, 3}, {0, 0, 4, 4}, {120, 72, 2, 2}},
      {"dirty beyond the tile", 1.5, 15, {240, 150, 240, 150}, {200, 100, 50, 60}, {0, 0, 15, 15}, {160, 100, 10, 10}},
      {"whole tile", 1.25, 125, {250, 250, 250, 250}, {0, 0, 2000, 2000}, {0, 0, 250, 250}, {200, 200, 200, 200}},
      {"halves round away from zero", 2.0, 1, {0, 0, 100, 50}, {3, 5, 7, 9}, {3, 5, 7, 9}, {2, 3, 4, 5}},
      // A placement off the grid must not make the presenter read outside
      // the bitmap: the widened rectangle stops at the bitmap.
      {"placement off the grid", 1.5, 15, {250, 160, 20, 20}, {250, 160, 20, 20}, {0, 0, 20, 20}, {167, 107, 13, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLinearBitmapDC dc;
    ASSERT_EQ(dc.resize(uint32_t(c.placement.width), uint32_t(c.placement.height), true), nullptr);
    zantest::fillPattern(dc);
    dc.setScale(c.scale, c.step);
    dc.setPlacement(c.placement);
    CMemoryPresenter presenter;
    dc.drawToView(&presenter, c.dirty);
    ASSERT_EQ(presenter.presentations().size(), 1u);
    const CMemoryPresenter::CPresentation& shown = presenter.presentations()[0];
    EXPECT_EQ(rectOf(shown.source), c.source);
    EXPECT_EQ(rectOf(shown.destination), c.destination);
    // The presenter was handed the bitmap's own rows.
    ASSERT_EQ(shown.pixels.size(), size_t(c.source.width) * c.source.height * 4);
    // The presented buffer is packed at the source width, four bytes a pixel, with no row padding.
    for (int32_t y = 0; y < c.source.height; ++y)
      for (int32_t x = 0; x < c.source.width; ++x) {
        zan::CPixel p;
        std::memcpy(&p, &shown.pixels[(size_t(y) * c.source.width + x) * 4], 4);
        ASSERT_EQ(p, dc.getPixel(c.source.x + x, c.source.y + y)) << x << "," << y;
      }
  }
}

TEST(LinearBitmapDC, NothingToShow)
{
  CMemoryPresenter presenter;
  CLinearBitmapDC dc;
  dc.setScale(1.0, 1);
  dc.setPlacement(CIntRect{0, 0, 10, 10});
  dc.drawToView(&presenter, CIntRect{0, 0, 10, 10}); // no pixels yet
  ASSERT_EQ(dc.resize(10, 10, true), nullptr);
  dc.drawToView(&presenter, CIntRect{10, 0, 5, 5});  // beside the placement
  dc.drawToView(&presenter, CIntRect{2, 2, 0, 5});   // empty
  dc.drawToView(nullptr, CIntRect{0, 0, 10, 10});    // no view
  EXPECT_TRUE(presenter.presentations().empty());
  // Only {0,0,1,1} of this dirty rectangle overlaps the placement, and that pixel alone is
  // presented.
  dc.drawToView(&presenter, CIntRect{-5, -5, 6, 6});
  ASSERT_EQ(presenter.presentations().size(), 1u);
  EXPECT_EQ(rectOf(presenter.presentations()[0].source), (CIntRect{0, 0, 1, 1}));
}

} // namespace
