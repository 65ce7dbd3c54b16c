#pragma once
// Readers of the solver's pending lists.

#include "Sources/UI/Layout/ViewAreaSolver.h"

#include <vector>

namespace layouttest {

inline std::vector<zan::CViewArea*> listOf(const zan::CViewAreaSolver& solver, zan::CViewAreaSolver::EList which)
{
  std::vector<zan::CViewArea*> areas;
  if (const zan::CViewAreaList* list = solver.list(which))
    areas.assign(list->begin(), list->end());
  return areas;
}

// Empties all four lists, as a layout update would.
inline void drainLists(zan::CViewAreaSolver& solver)
{
  for (int i = 0; i < zan::CViewAreaSolver::kListCount; ++i)
    zan::COwnedPtr<zan::CViewAreaList> detached(solver.detachList(zan::CViewAreaSolver::EList(i)));
}

inline std::vector<uint32_t> wordsOf(const zan::CViewAreaExpr& expr)
{
  return std::vector<uint32_t>(expr.begin(), expr.end());
}

} // namespace layouttest
