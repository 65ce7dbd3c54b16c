// The render tile grid: tile sizes per pixel scale, edge tiles, keys and
// queues, ranges, registration through moves and detaches, the hit test.

#include "Sources/UI/Views/SectorMap.h"

#include "tests/ui/views/ViewTestUtil.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace viewtest;
using zan::CLayoutRect;
using zan::CSector;
using zan::CSectorMap;

std::vector<int32_t> keysOf(CSectorMap& map)
{
  std::vector<int32_t> keys;
  for (auto& node : map.dirtyKeys())
    keys.push_back(node.key);
  return keys;
}

TEST(SectorMapGeometry, TileSizePerPixelScale)
{
  struct Case
  {
    double scale, width, height;
    uint32_t tileW, tileH;
    int32_t step, columns, rows;
  };
  const Case cases[] = {
      {1.0, 500, 300, 240, 144, 1, 3, 3},   {1.25, 500, 300, 250, 250, 125, 2, 2},
      {1.5, 500, 300, 240, 150, 15, 3, 2},  {2.0, 1000, 600, 240, 144, 2, 5, 5},
      {1.0, 300, 500, 144, 240, 1, 3, 3},   {1.0, 400, 400, 240, 144, 1, 2, 3},
      {1.0, 0, 300, 144, 240, 1, 0, 2},     {1.75, 500, 300, 350, 175, 175, 2, 2},
  };
  for (const Case& k : cases) {
    CSectorMap map;
    map.resize(nullptr, k.width, k.height, k.scale);
    SCOPED_TRACE(testing::Message() << "scale " << k.scale << ", " << k.width << " x " << k.height);
    EXPECT_EQ(map.tileWidth(), k.tileW);
    EXPECT_EQ(map.tileHeight(), k.tileH);
    EXPECT_EQ(map.columns(), k.columns);
    EXPECT_EQ(map.rows(), k.rows);
    if (k.columns > 0) {
      EXPECT_EQ(map.tileAt(0, 0)->bitmap.getStep(), k.step);
      EXPECT_EQ(map.tileAt(0, 0)->bitmap.getScale(), k.scale);
    }
  }
}

TEST(SectorMapGeometry, EdgeTilesOriginsAndKeys)
{
  CSectorMap map;
  map.resize(nullptr, 1000, 600, 2.0);
  CSector* last = map.tileAt(4, 4);
  EXPECT_EQ(last->local, (zan::CIntRect{0, 0, 40, 24}));
  EXPECT_EQ(last->originX, 960);
  EXPECT_EQ(last->originY, 576);
  EXPECT_EQ(last->fullWidth, 240);
  EXPECT_EQ(map.tileAt(3, 4)->local, (zan::CIntRect{0, 0, 240, 24}));
  EXPECT_EQ(last->bitmap.getWidth(), 240u); // bitmaps keep the full size
  EXPECT_EQ(last->bitmap.getPlacement(), (zan::CIntRect{960, 576, 240, 144}));
  EXPECT_EQ(map.tileAt(3, 2)->key(), 131075);
  EXPECT_EQ(map.tileByKey(131075), map.tileAt(3, 2));
  EXPECT_EQ(keysOf(map).size(), 25u); // a rebuild queues every tile
  EXPECT_DOUBLE_EQ(map.dirtyRect().width, 1000);
}

TEST(SectorMapGeometry, GrowingWithinTheColumnsKeepsTheTiles)
{
  CSectorMap map;
  map.resize(nullptr, 500, 300, 1.0);
  std::vector<CSector*> before;
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 3; ++c) {
      before.push_back(map.tileAt(c, r));
      map.tileAt(c, r)->staticList.add(nullptr);
    }
  map.dirtyKeys().clear();
  map.clearDirtyRect();

  map.resize(nullptr, 510, 300, 1.0);
  ASSERT_EQ(map.columns(), 3);
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 3; ++c) {
      SCOPED_TRACE(testing::Message() << "tile " << c << "," << r);
      EXPECT_EQ(map.tileAt(c, r), before[size_t(r * 3 + c)]);
      EXPECT_EQ(map.tileAt(c, r)->local.width, c == 2 ? 30 : 240);
      EXPECT_EQ(map.tileAt(c, r)->staticList.count(), c == 2 ? 0 : 1);
    }
  EXPECT_EQ(keysOf(map), (std::vector<int32_t>{2, 65538, 131074}));
  const CLayoutRect& d = map.dirtyRect();
  EXPECT_EQ((std::vector<double>{d.x, d.y, d.width, d.height}), (std::vector<double>{480, 0, 30, 300}));

  // Nothing changed: nothing queued. A new pixel scale that keeps the tile
  // size and the grid re-scales the bitmaps in place.
  map.dirtyKeys().clear();
  map.resize(nullptr, 510, 300, 1.0);
  EXPECT_TRUE(keysOf(map).empty());
  map.resize(nullptr, 510, 300, 2.0);
  EXPECT_EQ(map.tileAt(0, 0), before[0]);
  EXPECT_EQ(map.tileAt(2, 2)->bitmap.getScale(), 2.0);
  EXPECT_EQ(map.tileAt(2, 2)->bitmap.getStep(), 2);

  // More columns at the same tile size: the old tiles are reused in place.
  map.resize(nullptr, 800, 300, 2.0);
  ASSERT_EQ(map.columns(), 4);
  EXPECT_EQ(map.tileAt(1, 1), before[4]);
  EXPECT_EQ(map.tileAt(2, 1)->local.width, 240);
  EXPECT_EQ(map.tileAt(3, 1)->local.width, 80);
  EXPECT_EQ(keysOf(map).size(), 12u);
  // A smaller grid frees what lies beyond it (ASan sees a leak or double free).
  map.resize(nullptr, 100, 100, 2.0);
  EXPECT_EQ(map.columns(), 1);
  EXPECT_EQ(map.tileAt(0, 0), before[0]);
}

TEST(SectorMapGeometry, Ranges)
{
  CSectorMap map;
  map.resize(nullptr, 500, 300, 1.0);
  struct Case
  {
    CLayoutRect rect;
    int32_t c0, c1, r0, r1;
  };
  const Case cases[] = {
      {{239.5, 0, 0.5, 10}, 0, 0, 0, 0},   {{239.5, 0, 1, 10}, 0, 1, 0, 0},
      {{-50, -50, 2000, 2000}, 0, 2, 0, 2}, {{0, 143, 10, 2}, 0, 0, 0, 1},
      {{10, 10, 0.000001, 10}, 0, -1, 0, -1},
  };
  for (const Case& k : cases) {
    const zan::CSectorRange range = map.getSectorRange(k.rect);
    SCOPED_TRACE(testing::Message() << k.rect.x << "," << k.rect.y << " " << k.rect.width << "x" << k.rect.height);
    EXPECT_EQ((std::vector<int32_t>{range.firstColumn, range.lastColumn, range.firstRow, range.lastRow}),
              (std::vector<int32_t>{k.c0, k.c1, k.r0, k.r1}));
  }
  CSectorMap empty;
  empty.resize(nullptr, 0, 300, 1.0);
  EXPECT_TRUE(empty.getSectorRange(CLayoutRect{0, 0, 10, 10}).isEmpty());
  EXPECT_EQ(empty.findViewAt(false, false, 1, 1), nullptr);
  empty.invalidateRect(CLayoutRect{0, 0, 10, 10}, nullptr);
  EXPECT_TRUE(keysOf(empty).empty());
}

class SectorMapTest : public ViewWorld
{
protected:
  // A view placed over the root at (x, y), w x h.
  TestView* at(const char* name, double x, double y, double w, double h, Attrs extra = {})
  {
    TestView* v = view(main, name, extra);
    for (const auto& a : std::initializer_list<std::pair<const char*, std::string>>{
             {"placement", "overlay"},
             {"outer-border", "l" + std::to_string(int(x)) + " t" + std::to_string(int(y))},
             {"width", std::to_string(w)},
             {"height", std::to_string(h)}})
      EXPECT_EQ(setAttr(v, a.first, a.second.c_str()), "");
    return v;
  }

  void layOut()
  {
    setDrawingScale(1.0);
    ASSERT_EQ(setAttr(main, "width", "500"), "");
    ASSERT_EQ(setAttr(main, "height", "300"), "");
    ASSERT_EQ(firstLine(main->updateLayout()), "");
    map.resize(main, 500, 300, 1.0);
  }

  std::vector<std::string> registered(int32_t column, int32_t row)
  {
    std::vector<std::string> names;
    for (auto& node : map.tileAt(column, row)->viewsByZ)
      for (zan::CViewBase* v : node.value)
        names.push_back(text(v->getName()));
    return names;
  }

  CSectorMap map;
};

TEST_F(SectorMapTest, RegistrationFollowsMovesAndDetaches)
{
  TestView* a = at("a", 10, 10, 50, 50);
  TestView* b = at("b", 230, 10, 20, 20); // across columns 0 and 1
  layOut();
  ASSERT_DOUBLE_EQ(b->area()->clipRect().x, 230);
  EXPECT_EQ(registered(0, 0), (std::vector<std::string>{"main", "a", "b"}));
  EXPECT_EQ(registered(1, 0), (std::vector<std::string>{"main", "b"}));
  EXPECT_EQ(registered(2, 2), (std::vector<std::string>{"main"}));

  // Out of column 0 into column 2: registered there, gone from column 0,
  // both places dirty; tile 1 sees both rectangles.
  for (int32_t c = 0; c < 3; ++c)
    map.tileAt(c, 0)->staticList.add(b);
  map.dirtyKeys().clear();
  map.clearDirtyRect();
  map.updateView(b, CLayoutRect{230, 10, 20, 20}, CLayoutRect{490, 10, 10, 20});
  EXPECT_EQ(registered(0, 0), (std::vector<std::string>{"main", "a"}));
  EXPECT_EQ(registered(1, 0), (std::vector<std::string>{"main"}));
  EXPECT_EQ(registered(2, 0), (std::vector<std::string>{"main", "b"}));
  EXPECT_EQ(keysOf(map), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(map.tileAt(0, 0)->staticList.count(), 0);
  EXPECT_EQ(map.tileAt(2, 0)->staticList.count(), 1); // newly entered: its cache never held b
  EXPECT_DOUBLE_EQ(map.dirtyRect().width, 270);

  // Moving inside one tile repaints both places and drops the cache there.
  map.tileAt(0, 0)->staticList.add(a);
  map.tileAt(0, 0)->dirty = CLayoutRect();
  map.updateView(a, CLayoutRect{10, 10, 50, 50}, CLayoutRect{20, 30, 50, 50});
  EXPECT_EQ(registered(0, 0), (std::vector<std::string>{"main", "a"}));
  const CLayoutRect& d = map.tileAt(0, 0)->dirty;
  EXPECT_EQ((std::vector<double>{d.x, d.y, d.width, d.height}), (std::vector<double>{10, 10, 60, 70}));
  EXPECT_EQ(map.tileAt(0, 0)->staticList.count(), 0);

  // A detach unregisters.
  map.invalidateViewArea(a, CLayoutRect{20, 30, 50, 50});
  EXPECT_EQ(registered(0, 0), (std::vector<std::string>{"main"}));
}

// A window a view of this one owns (a button's popup) is a root of its
// own: a rebuilt grid registers none of its views, wherever they lie.
TEST_F(SectorMapTest, RebuiltGridLeavesOutRootsBelowTheRoot)
{
  TestView* opener = at("opener", 10, 10, 50, 50);
  TestView* popup = view(opener, "popup", {{"is-root-view", "1"}, {"window", "ui.window"}, {"width", "200"},
                                           {"height", "100"}});
  view(popup, "inside", {{"width", "50"}, {"height", "50"}});
  ASSERT_EQ(firstLine(popup->updateLayout()), "");
  ASSERT_FALSE(popup->area()->clipRect().isEmpty());
  layOut();
  EXPECT_EQ(registered(0, 0), (std::vector<std::string>{"main", "opener"}));
}

TEST_F(SectorMapTest, InvalidationEmptiesStaticListsOfNonDynamicViews)
{
  TestView* still = at("still", 10, 10, 20, 20);
  TestView* meter = at("meter", 40, 10, 20, 20, {{"is-dynamic", "1"}});
  layOut();
  CSector* tile = map.tileAt(0, 0);
  tile->staticList.add(still);
  tile->staticList.add(meter);
  map.dirtyKeys().clear();
  tile->dirty = CLayoutRect();

  map.invalidateRect(CLayoutRect{40, 10, 20, 20}, meter);
  EXPECT_EQ(tile->staticList.count(), 2);
  EXPECT_EQ(keysOf(map), (std::vector<int32_t>{0}));
  EXPECT_DOUBLE_EQ(tile->dirty.x, 40);
  map.invalidateRect(CLayoutRect{10, 10, 0.000001, 20}, still);
  EXPECT_EQ(tile->staticList.count(), 2);
  map.invalidateRect(CLayoutRect{10, 10, 20, 20}, still);
  EXPECT_EQ(tile->staticList.count(), 0);

  // invalidateView drops the cache whatever the view, and leaves the dirty
  // rectangles alone.
  tile->staticList.add(meter);
  tile->dirty = CLayoutRect();
  map.invalidateView(CLayoutRect{40, 10, 20, 20}, meter);
  EXPECT_EQ(tile->staticList.count(), 0);
  EXPECT_TRUE(tile->dirty.isEmpty());
}

TEST_F(SectorMapTest, HitTest)
{
  TestView* under = at("under", 10, 10, 100, 100);
  TestView* over = at("over", 50, 50, 100, 100); // same z-index, registered later
  TestView* clear = at("clear", 0, 0, 30, 30, {{"z-index", "topmost 1"}});
  TestView* deco = at("deco", 200, 10, 20, 20, {{"is-decorative", "1"}});
  TestView* passThrough = at("pass", 300, 10, 20, 20, {{"is-click-through", "1"}});
  TestView* labelled = at("labelled", 400, 10, 60, 60, {{"hint", "Group"}});
  TestView* inner = view(labelled, "inner", {{"placement", "overlay"}, {"width", "10"}, {"height", "10"}});
  layOut();
  clear->setOpacity(0.0);

  EXPECT_EQ(map.findViewAt(false, false, 60, 60), over);
  EXPECT_EQ(map.findViewAt(false, false, 20, 20), under); // the transparent top is passed over
  EXPECT_EQ(map.findViewAt(false, false, 5, 5), main);
  EXPECT_EQ(map.findViewAt(false, false, 210, 15), main); // decorative
  EXPECT_EQ(map.findViewAt(true, false, 210, 15), nullptr); // hint mode: no hint anywhere up
  ASSERT_EQ(setAttr(deco, "hint", "Tip"), "");
  EXPECT_EQ(map.findViewAt(true, false, 210, 15), deco);
  EXPECT_EQ(map.findViewAt(false, false, 310, 15), passThrough);
  EXPECT_EQ(map.findViewAt(false, true, 310, 15), main);
  // Hint mode answers the nearest enclosing view with a hint.
  EXPECT_EQ(map.findViewAt(false, false, 405, 15), inner);
  EXPECT_EQ(map.findViewAt(true, false, 405, 15), labelled);
  // Off the grid.
  EXPECT_EQ(map.findViewAt(false, false, 500, 15), nullptr);
  EXPECT_EQ(map.findViewAt(false, false, 20, 400), nullptr);
  EXPECT_EQ(map.findViewAt(false, false, -300, 15), nullptr);
}

} // namespace
