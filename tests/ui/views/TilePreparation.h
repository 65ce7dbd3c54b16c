#pragma once
// The views of every tile of a root view's grid, each prepared once (colour
// states, then prepare) as the window renderer prepares a paint, in tile
// order; the views whose prepare answered true are each tile's draw list.
// The prepare pass is the caller's. For tests and benchmarks alike (no
// test framework here).

#include "Sources/UI/Views/SectorMap.h"
#include "Sources/UI/Views/View.h"

#include <set>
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

} // namespace viewtest
