#pragma once
// Area trees built in code under recording owners, and readers of the
// solver's pending lists.

#include "Sources/UI/Layout/ViewArea.h"

#include <functional>
#include <memory>
#include <vector>

namespace layouttest {

// Distinct owner addresses: the solver compares them and never reads through them.
inline zan::CViewArea* owner(int i)
{
  static char bytes[512];
  return reinterpret_cast<zan::CViewArea*>(&bytes[i]);
}

// Records what the layout engine tells a view.
struct RecordingHandler : zan::CViewAreaUpdateHandler
{
  struct Update
  {
    zan::CLayoutRect total;
    zan::CLayoutRect clip;
  };
  std::vector<Update> updates;
  int compactSizeCalls = 0;
  // Run after the call is recorded; their report is the call's.
  std::function<zan::CError*()> onUpdate;
  std::function<zan::CError*()> onCompactSize;

  zan::CError* handleViewAreaUpdate(const zan::CLayoutRect& total, const zan::CLayoutRect& clip) override
  {
    updates.push_back({total, clip});
    return onUpdate ? onUpdate() : nullptr;
  }
  zan::CError* updateCompactSize() override
  {
    ++compactSizeCalls;
    return onCompactSize ? onCompactSize() : nullptr;
  }
};

inline RecordingHandler& handlerOf(const zan::CViewArea* area)
{
  return *static_cast<RecordingHandler*>(area->owner());
}

// Areas and their owners; destroyed newest first, so the root goes last.
class AreaTree
{
public:
  ~AreaTree()
  {
    while (!mAreas.empty()) {
      delete mAreas.back();
      mAreas.pop_back();
    }
  }

  zan::CViewArea* add(zan::CViewArea* parent, bool scrollSupport = false)
  {
    mHandlers.push_back(std::make_unique<RecordingHandler>());
    mAreas.push_back(new zan::CViewArea(mHandlers.back().get(), parent, scrollSupport));
    return mAreas.back();
  }

  // Destroys one area ahead of its turn.
  void destroy(zan::CViewArea* area)
  {
    for (size_t i = 0; i < mAreas.size(); ++i) {
      if (mAreas[i] == area) {
        delete area;
        mAreas.erase(mAreas.begin() + long(i));
        return;
      }
    }
  }

  const std::vector<std::unique_ptr<RecordingHandler>>& handlers() const { return mHandlers; }

private:
  std::vector<std::unique_ptr<RecordingHandler>> mHandlers;
  std::vector<zan::CViewArea*> mAreas;
};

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

// The value of a term list, through a scratch variable of owner's solver.
inline double valueOf(zan::CViewArea* owner, const zan::CViewAreaExpr& expr)
{
  zan::CViewAreaSolver& solver = *owner->solver();
  zan::CViewAreaSolver::CVariable* record;
  const uint32_t n = uint32_t(solver.allocVariable(owner, &record));
  solver.setExpression(n, expr);
  const double v = record->value;
  solver.freeVariable(n);
  return v;
}

// x, y, width, height as the solver holds them.
inline std::vector<double> placed(const zan::CViewArea* area)
{
  using A = zan::CViewArea;
  return {area->value(A::kX), area->value(A::kY), area->value(A::kWidth), area->value(A::kHeight)};
}

inline std::vector<double> rectOf(const zan::CLayoutRect& r)
{
  return {r.x, r.y, r.width, r.height};
}

// Plain values for quantities the passes would give.
inline void give(zan::CViewArea* area, int32_t k, double v)
{
  area->solver()->setValue(area->quantityVariable(k), v);
}

inline std::vector<uint32_t> wordsOf(const zan::CViewAreaExpr& expr)
{
  return std::vector<uint32_t>(expr.begin(), expr.end());
}

} // namespace layouttest
