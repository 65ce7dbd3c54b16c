// The level difference read-out over a fake spectrum container: the
// difference at the pointer's column, the fall-back from the replacing
// spectrum to the second, and the opacity when it is not valid.

#include "Sources/UI/Controls/Surface/ControlSurfaceGraphLink.h"
#include "tests/ui/controls/surface/SurfaceTestUtil.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace surfacetest;
using zan::CControlSurface;

// A display curve mapping y 0..100 to 20..-100 dB: level = 20 - 1.2 y.
struct FakeSpectrum : zan::CControlSurfaceSpectrum
{
  // hasData() returns this, so a case can make the spectrum read as without data while its curve
  // stays in place.
  bool data = true;
  std::vector<double> xy;
  bool hasData() override { return data; }
  void getDisplayCurve(zan::CSpectrumDisplayCurve& out) override
  {
    // The curve is stored as interleaved x, y pairs, so the column count is half the array length.
    out.columns = int32_t(xy.size() / 2);
    out.xy = xy.data();
    // These four values fix the line from y 0 at 20 dB to y 100 at -100 dB.
    out.a0 = 20.0;
    out.a1 = -100.0;
    out.hi = 0.0;
    out.lo = 100.0;
  }
  // Every one of n columns at the same level.
  void setLevel(double db, int n = 50)
  {
    xy.clear();
    for (int i = 0; i < n; ++i) {
      xy.push_back(i);
      // This inverts level = 20 - 1.2 y, so -12.34 dB gives y = 26.95 and the curve reads back
      // exactly that level.
      xy.push_back((20.0 - db) / 1.2);
    }
  }
};

struct FakeSpectra : zan::CObject, zan::CControlSurfaceSpectra
{
  static zan::CObject* createObject() { return createInPool<FakeSpectra>(); }
  zan::CControlSurfaceSpectrum* getSpectrum(int32_t which) override
  {
    // Any index outside 0..2 yields null; the tests put the replacing spectrum in slot 2.
    return which >= 0 && which < 3 ? spectra[which] : nullptr;
  }
  // The slots point at the fixture's own spectra and own nothing.
  zan::CControlSurfaceSpectrum* spectra[3] = {nullptr, nullptr, nullptr};
};

class SurfaceLevelDelta : public SurfaceWorld
{
protected:
  void SetUp() override
  {
    SurfaceWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"test:spectra", &FakeSpectra::createObject, &zan::CObject::initObjectClass}, {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    container = dynamic_cast<FakeSpectra*>(makeIn(editor.top, "spectra", "test:spectra", {}));
    ASSERT_NE(container, nullptr);
    // The surface finds the spectra container made above through this attribute.
    surface = makeSurface({{"spectrum-container", "ui.spectra"}});
    ASSERT_NE(surface, nullptr);
    // With b at -8 dB and a at -12.34 dB, b - a = 4.34, which shows as "4.3"; with the replacing
    // spectrum at -20 dB it is -7.66, shown as "-7.7".
    a.setLevel(-12.34);
    b.setLevel(-8.0);
    replacing.setLevel(-20.0);
    container->spectra[0] = &a;
    container->spectra[1] = &b;
    // The pointer must be inside for any difference to count as valid.
    surface->isPointerOutside = false;
    ASSERT_EQ(firstLine(surface->setAttribute(zan::CString("curpos-db-delta"), zan::CString("old"), true)), "");
  }

  std::string delta() { return text(surface->getAttrString("curpos-db-delta")); }
  double opacity() { return surface->getAttrDouble("curpos-db-delta-opacity"); }

  FakeSpectra* container = nullptr;
  CControlSurface* surface = nullptr;
  FakeSpectrum a, b, replacing;
};

TEST_F(SurfaceLevelDelta, ShowsHowFarTheSecondLiesAboveTheFirstAtThePointer)
{
  struct Case
  {
    double x;
    const char* text;
  };
  // Column 10 (x rounds half away), columns outside both curves read
  // silence for both.
  const Case cases[] = {{10.0, "4.3"}, {9.5, "4.3"}, {-0.6, "0.0"}, {50.0, "0.0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    ASSERT_EQ(firstLine(surface->publishLevelDelta(c.x)), "");
    EXPECT_EQ(delta(), c.text);
    EXPECT_EQ(opacity(), 1.0);
  }
  b.setLevel(-13.0);
  ASSERT_EQ(firstLine(surface->publishLevelDelta(3.0)), "");
  // -13 - (-12.34) = -0.66, which rounds to "-0.7".
  EXPECT_EQ(delta(), "-0.7");
}

TEST_F(SurfaceLevelDelta, ReplacingSpectrumTakesTheSecondsPlaceOnlyWithData)
{
  container->spectra[2] = &replacing;
  ASSERT_EQ(firstLine(surface->publishLevelDelta(5.0)), "");
  // Slot 2 with data is used in place of b: -20 - (-12.34) gives "-7.7".
  EXPECT_EQ(delta(), "-7.7");
  replacing.data = false;
  ASSERT_EQ(firstLine(surface->publishLevelDelta(5.0)), "");
  // Without data, the replacing spectrum is skipped and b is used again.
  EXPECT_EQ(delta(), "4.3");
}

TEST_F(SurfaceLevelDelta, InvalidDifferencesKeepTheTextAndHideIt)
{
  struct Case
  {
    const char* what;
    bool outside, panning, aData, bData, aThere;
  };
  const Case cases[] = {
    {"pointer outside", true, false, true, true, true},
    {"panning", false, true, true, true, true},
    {"first without data", false, false, false, true, true},
    {"second without data", false, false, true, false, true},
    {"no first", false, false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A valid publish first sets the text to "4.3" and the opacity to 1, so the invalid publish
    // below has something to keep.
    ASSERT_EQ(firstLine(surface->publishLevelDelta(5.0)), "");
    ASSERT_EQ(opacity(), 1.0);
    surface->isPointerOutside = c.outside;
    surface->isPanning = c.panning;
    a.data = c.aData;
    b.data = c.bData;
    container->spectra[0] = c.aThere ? &a : nullptr;
    b.setLevel(-1.0); // a text it would show
    ASSERT_EQ(firstLine(surface->publishLevelDelta(5.0)), "");
    EXPECT_EQ(opacity(), 0.0);
    // The text stays at the earlier "4.3", not the 11.3 that b at -1 dB would give.
    EXPECT_EQ(delta(), "4.3");
    // Each case restores the valid state for the next one.
    surface->isPointerOutside = surface->isPanning = false;
    a.data = b.data = true;
    container->spectra[0] = &a;
    b.setLevel(-8.0);
  }
}

TEST_F(SurfaceLevelDelta, NothingHappensWithoutAContainer)
{
  // This surface has no spectrum container, so neither a publish nor a read-out update touches its
  // text.
  CControlSurface* bare = makeSurface({}, "bare");
  ASSERT_EQ(firstLine(bare->setAttribute(zan::CString("curpos-db-delta"), zan::CString("x"), true)), "");
  ASSERT_EQ(firstLine(bare->publishLevelDelta(5.0)), "");
  ASSERT_EQ(firstLine(bare->updateLevelDeltaReadout()), "");
  EXPECT_EQ(text(bare->getAttrString("curpos-db-delta")), "x");
  // Headless, the pointer reads as (-1, -1): left of every column.
  ASSERT_EQ(firstLine(surface->updateLevelDeltaReadout()), "");
  // Both curves read silence there, so the difference is zero.
  EXPECT_EQ(delta(), "0.0");
}

} // namespace
