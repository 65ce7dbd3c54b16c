#pragma once
// The views of every tile of a root view's grid, each prepared once (colour
// states, then prepare) as the window renderer prepares a paint, in tile
// order; the views whose prepare answered true are each tile's draw list.
// The prepare pass is the caller's. For tests and benchmarks alike (no
// test framework here).

#include "Sources/UI/Views/SectorMap.h"
#include "Sources/UI/Views/View.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace viewtest {

struct TileDrawList
{
  zan::CSector* tile;
  std::vector<zan::CView*> views;
};

inline std::vector<TileDrawList> prepareTiles(zan::CView* root)
{
  zan::CSectorMap* map = root->sectorMap();
  std::set<zan::CView*> prepared;
  std::vector<TileDrawList> lists;
  for (int32_t r = 0; r < map->rows(); ++r)
    for (int32_t c = 0; c < map->columns(); ++c) {
      TileDrawList list{map->tileAt(c, r), {}};
      for (auto& node : list.tile->viewsByZ)
        for (zan::CViewBase* base : node.value) {
          auto* v = static_cast<zan::CView*>(base);
          if (!prepared.count(v)) {
            v->prepareColorStates();
            v->setPrepared(v->prepare());
            prepared.insert(v);
          }
          if (v->isPrepared())
            list.views.push_back(v);
        }
      lists.push_back(list);
    }
  return lists;
}

// Every tile of root's grid cleared and drawn again from what the last
// prepare left, one thread a tile, all at once, as the renderer's workers
// draw; the indices (row by row) of the tiles whose pixels then differ.
inline std::vector<size_t> redrawTilesInParallel(zan::CView* root)
{
  zan::CSectorMap* map = root->sectorMap();
  std::vector<zan::CSector*> tiles;
  std::vector<std::vector<uint8_t>> before;
  for (int32_t r = 0; r < map->rows(); ++r)
    for (int32_t c = 0; c < map->columns(); ++c) {
      zan::CSector* tile = map->tileAt(c, r);
      const size_t bytes = size_t(tile->bitmap.getStride()) * tile->bitmap.getHeight();
      before.emplace_back(tile->bitmap.getPixels(), tile->bitmap.getPixels() + bytes);
      std::memset(tile->bitmap.getPixels(), 0, bytes);
      tiles.push_back(tile);
    }
  std::vector<std::thread> threads;
  for (zan::CSector* tile : tiles)
    threads.emplace_back([tile] {
      for (auto& node : tile->viewsByZ)
        for (zan::CViewBase* base : node.value) {
          auto* v = static_cast<zan::CView*>(base);
          if (v->isPrepared())
            v->drawView(tile);
        }
    });
  for (std::thread& t : threads)
    t.join();
  std::vector<size_t> changed;
  for (size_t i = 0; i < tiles.size(); ++i)
    if (std::memcmp(tiles[i]->bitmap.getPixels(), before[i].data(), before[i].size()) != 0)
      changed.push_back(i);
  return changed;
}

} // namespace viewtest
