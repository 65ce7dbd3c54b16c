#include "Sources/UI/Window/WindowPlacement.h"

#include "Sources/Platform/HeadlessWindows.h"
#include "tests/core/ObjectTestUtil.h"

#include <gtest/gtest.h>

namespace {

using zan::CAlignmentOffsets;
using zan::CNativeRect;

// Opener view (100, 40, 200, 30) in a 600 x 400 root; the new root 120 x 80.
TEST(WindowPlacement, AlignmentOffsetsByName)
{
  struct Row
  {
    const char* alignment;
    double dx, ex, dy, ey;
  };
  const Row rows[] = {
    {"bottom", 0, 0, 0, 0},
    {"cursor", 0, 0, 0, 0},
    {"bottom-center", 300 - 100, -60, 0, 0},
    {"bottom-local-center", 100, -60, 0, 0},
    {"center", 300 - 100, -60, 200 - 70, -40},
    {"center-overlay", 100, -60, 15, -40},
    {"left", -100, -120, -70, 0},
    {"right", 600 - 100, 0, -70, 0},
  };
  const CNativeRect opener{100, 40, 200, 30}, openerRoot{0, 0, 600, 400}, own{0, 0, 120, 80};
  for (const Row& row : rows) {
    CAlignmentOffsets o;
    ASSERT_EQ(zantest::firstLine(zan::alignmentOffsets(row.alignment, opener, openerRoot, own, o)), "")
      << row.alignment;
    EXPECT_EQ(o.dx, row.dx) << row.alignment;
    EXPECT_EQ(o.ex, row.ex) << row.alignment;
    EXPECT_EQ(o.dy, row.dy) << row.alignment;
    EXPECT_EQ(o.ey, row.ey) << row.alignment;
  }
  CAlignmentOffsets o;
  for (const char* bad : {"", "Bottom", "top"})
    EXPECT_EQ(zantest::firstLine(zan::alignmentOffsets(bad, opener, openerRoot, own, o)),
              std::string("Invalid window alignment '") + bad + "'");
}

TEST(WindowPlacement, StoredPositionsMustBeTwoWholeIntegers)
{
  struct Row
  {
    const char* value;
    bool ok;
    int32_t x, y;
  };
  const Row rows[] = {
    {"120 80", true, 120, 80},   {"-15  +7", true, -15, 7}, {" 3 4 ", true, 3, 4},
    {"", false, 0, 0},           {"1e9 x", false, 0, 0},    {"1 2 3", false, 0, 0},
    {"12", false, 0, 0},         {"1.5 2", false, 0, 0},    {"- 2", false, 0, 0},
    {"99999999999 1", false, 0, 0},
  };
  for (const Row& row : rows) {
    int32_t x = -1, y = -1;
    EXPECT_EQ(zan::parseStoredPosition(row.value, x, y), row.ok) << '"' << row.value << '"';
    if (row.ok) {
      EXPECT_EQ(x, row.x) << row.value;
      EXPECT_EQ(y, row.y) << row.value;
    } else {
      EXPECT_EQ(x, -1) << "untouched on failure: " << row.value;
    }
  }
  EXPECT_EQ(zan::formatStoredPosition(120.4, 79.5), "120 80");
  EXPECT_EQ(zan::formatStoredPosition(-2.5, 0.49), "-3 0");
}

TEST(WindowPlacement, ScreensAndWrapAround)
{
  zan::CHeadlessWindows system;
  zan::setWindowSystem(&system);
  CNativeRect v;
  ASSERT_TRUE(zan::screenRectAt(700, 450, v));
  EXPECT_EQ(v.width, 1440.0);
  EXPECT_FALSE(zan::screenRectAt(1440, 450, v)) << "the right edge lies outside";
  EXPECT_FALSE(zan::screenRectAt(-1, 0, v));
  EXPECT_EQ(zan::mainScreenRect().height, 900.0);

  struct Row
  {
    double x, y;
    bool moved;
    double toX, toY;
  };
  const Row rows[] = {
    {1380, 450, true, 80, 450}, {50, 450, true, 1350, 450}, {700, 450, false, 700, 450},
    {700, 860, true, 700, 100}, {1371, 20, true, 71, 780},  {1370, 70, false, 1370, 70},
  };
  const CNativeRect screen{0, 0, 1440, 900};
  for (const Row& row : rows) {
    double x = row.x, y = row.y;
    EXPECT_EQ(zan::wrapAroundPoint(screen, x, y), row.moved) << row.x << "," << row.y;
    EXPECT_EQ(x, row.toX) << row.x;
    EXPECT_EQ(y, row.toY) << row.y;
  }

  zan::CNativeScreen second;
  second.frame = {1440, 0, 800, 600};
  second.visibleFrame = {1440, 30, 800, 570};
  system.setScreens({system.screens()[0], second});
  ASSERT_TRUE(zan::screenRectAt(1500, 10, v));
  EXPECT_EQ(v.y, 30.0);
  system.setScreens({});
  EXPECT_FALSE(zan::screenRectAt(10, 10, v));
  EXPECT_EQ(zan::mainScreenRect().width, 0.0);
  zan::setWindowSystem(nullptr);
}

} // namespace
