#pragma once
// The expression network behind one window's layout. Every layout quantity
// of every view area is a variable that holds a plain value or a postfix
// expression over constants and other variables; a changed value
// re-evaluates the variables that read it at once, depth first, and files
// the owning areas on pending lists that the layout loop drains.
//
// One solver per root area (created and destroyed by it). UI thread only, no
// lock. Nothing here reports an error; the only diagnostic is the console
// line of a propagation deeper than kMaxLevel.

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Runtime/OwnedPtr.h"
#include "Sources/UI/Layout/LayoutRect.h"
#include "Sources/UI/Layout/ViewAreaExpr.h"

#include <cassert>
#include <cmath>
#include <cstdint>

namespace zan {

class CViewArea;

using CViewAreaList = CArray<CViewArea*, 8>;

// The change test of the solver and the layout propagation. The literal is
// the one layouts were tuned with, not 2^-52; it is false whenever either
// value is infinite or NaN, so no variable ever takes a non-finite value.
inline bool layoutValueDiffers(double a, double b)
{
  return std::fabs(a - b) > (std::fabs(a) + std::fabs(b)) * 2.2204461e-16;
}

// The same test on every component.
inline bool layoutRectDiffers(const CLayoutRect& a, const CLayoutRect& b)
{
  return layoutValueDiffers(a.x, b.x) || layoutValueDiffers(a.y, b.y) || layoutValueDiffers(a.width, b.width) ||
         layoutValueDiffers(a.height, b.height);
}

class CViewAreaSolver : public CZanMemAllocator
{
public:
  static constexpr uint32_t kBlockRecords = 2048; // records of one block; they never move
  static constexpr int32_t kMaxLevel = 200;        // deepest assignment of one propagation chain
  static constexpr int32_t kStackValues = 256;     // evaluation stack

  using CDependents = CArray<uint32_t, 3>;

  struct CVariable
  {
    CVariable()
    {
      expression.reserve(CViewAreaExpr::kInlineCount);
      dependents.reserve(CDependents::kInlineCount);
    }

    double value = 0.0;
    CViewArea* owner = nullptr; // set while allocated
    CViewAreaExpr expression;   // empty: a plain value
    int32_t nextFree = -1;      // free-list link while free
    CDependents dependents;     // variables whose code reads this one, in link order, unique
    // Scratch of one propagation (see propagate).
    uint32_t visit = 0;         // the propagation that reached it
    int32_t height = 0;         // longest reader chain below it; -1 while on the walk's path
    uint32_t dirty = 0;         // the propagation in which a variable it reads changed
    uint32_t changed = 0;       // the propagation that stored a new value
  };

  // The pending lists, in the order removeArea walks them.
  enum EList
  {
    kChildLayoutList, // areas whose children's expressions must be rebuilt
    kContentSizeList, // areas whose owner must measure its content again
    kRedrawList,      // areas the window renderer turns into dirty tiles
    kChangedList,     // areas to place again (a variable of theirs changed)
    kListCount
  };

  CViewAreaSolver() = default;
  CViewAreaSolver(const CViewAreaSolver&) = delete;
  CViewAreaSolver& operator=(const CViewAreaSolver&) = delete;
  // Releases the blocks, lists and constants. Records still allocated go
  // with their blocks (the root's two scale variables).
  ~CViewAreaSolver();

  // Variables ---------------------------------------------------------------

  // A fresh plain variable of value 0 owned by owner (not null); the last
  // freed index first, else the lowest index of a new block.
  int32_t allocVariable(CViewArea* owner, CVariable** recordOut);
  // Makes the table hold exactly ceil(count / 2048) blocks. Only free
  // records that no code reads may be dropped.
  void reserveVariables(uint32_t count);
  // Dependents of n become plain values keeping their values; n's storage
  // goes back to the pool and n heads the free list.
  void freeVariable(uint32_t n);

  // Replaces n's code and evaluates n; identical code does nothing, empty
  // code makes n a plain value. Code that could overrun the stack, pops
  // values it never pushed, names a constant beyond the pool or a variable
  // that is not allocated, or gives max-of-N anything but a constant count of 0 or more is refused:
  // n then becomes a plain value keeping its value.
  void setExpression(uint32_t n, const CViewAreaExpr& expr);
  // Makes n a plain value keeping its value.
  void clearExpression(uint32_t n);
  // Drops n's code (always); a different value is stored and propagated.
  void setValue(uint32_t n, double v);
  // Index of the first pooled constant within 1e-4 (relative) of v (an
  // infinity or NaN matches only its like); v is appended when none is.
  int32_t internConstant(double v);

  // Adds n to (or removes it from) the dependents of every variable its code
  // reads.
  void linkDependencies(uint32_t n, bool unlink);
  // Runs n's code; exactly one result is assigned at level + 1.
  void evaluate(uint32_t n, int32_t level);
  // Stores a changed v, evaluates n's dependents depth first and files n's
  // owner as changed, after the owners of deeper variables.
  void assignValue(uint32_t n, int32_t level, double v);

  CVariable& variable(uint32_t n)
  {
    assert(n < mCapacity);
    return mBlocks.data()[n / kBlockRecords][n % kBlockRecords];
  }
  const CVariable& variable(uint32_t n) const
  {
    assert(n < mCapacity);
    return mBlocks.data()[n / kBlockRecords][n % kBlockRecords];
  }
  double value(uint32_t n) const { return variable(n).value; }

  uint32_t recordCapacity() const { return mCapacity; }
  int32_t blockCount() const { return mBlocks.count(); }
  // Allocated and not yet freed.
  uint32_t liveVariableCount() const { return mLiveCount; }
  // Layout cycles that found an area filed; an idle window runs none.
  uint32_t layoutRuns() const { return mLayoutRuns; }
  void countLayoutRun() { ++mLayoutRuns; }
  const CArray<double, 8>& constants() const { return mConstants; }

  // Pending lists -------------------------------------------------------------

  // Each files the area once: an append when it is absent.
  void markLayout(CViewArea* area) { fileArea(kChildLayoutList, area); }
  void markContentChanged(CViewArea* area) { fileArea(kContentSizeList, area); }
  void markRedraw(CViewArea* area) { fileArea(kRedrawList, area); }
  void markChanged(CViewArea* area) { fileArea(kChangedList, area); }
  // Removes the area from all four lists (an area being destroyed).
  void removeArea(CViewArea* area);

  // Null until the first filing.
  const CViewAreaList* list(EList which) const { return mLists[which].get(); }
  // Hands the list to the caller (who releases it to the pool, e.g. through
  // a COwnedPtr); the next filing starts a new one.
  CViewAreaList* detachList(EList which)
  {
    mIndexes[which].reset();
    return mLists[which].release();
  }

private:
  // Up to this many entries a list is searched; a longer one (a scale
  // change files every area of the window) gets an index.
  static constexpr int32_t kSearchedEntries = 32;

  // Open-addressed set of the areas of one long pending list.
  class CAreaIndex
  {
  public:
    CAreaIndex() = default;
    CAreaIndex(const CAreaIndex&) = delete;
    CAreaIndex& operator=(const CAreaIndex&) = delete;
    ~CAreaIndex();

    bool isBuilt() const { return mCount > 0; }
    void build(const CViewAreaList& list);
    // False when the area is there already.
    bool insert(CViewArea* area);
    void erase(CViewArea* area);
    void reset();

  private:
    uint32_t slotOf(const CViewArea* area) const;
    void grow();

    CViewArea** mSlots = nullptr;
    uint32_t mMask = 0; // slot count - 1, a power of two less one
    uint32_t mCount = 0;
  };

  void fileArea(EList which, CViewArea* area);
  bool acceptsCode(const CViewAreaExpr& expr) const;
  bool runCode(const CViewAreaExpr& expr, double& result) const;
  void evaluateDependents(CVariable& record, int32_t level);
  void propagate(uint32_t n, int32_t level);
  bool orderReaders(uint32_t n, int32_t level);
  void resetStorage(CVariable& record);
  void releaseBlock(CVariable* block);

  CArray<double, 8> mConstants;
  int32_t mFreeHead = -1;
  COwnedPtr<CViewAreaList> mLists[kListCount];
  CAreaIndex mIndexes[kListCount];
  uint32_t mCapacity = 0;
  uint32_t mLiveCount = 0;
  uint32_t mLayoutRuns = 0;
  CArray<CVariable*, 8> mBlocks;
  // The readers of one change, deepest first (reverse topological order).
  CArray<uint32_t, 8> mOrder;
  struct CWalkStep
  {
    uint32_t n;
    int32_t next; // index into n's dependents
  };
  CArray<CWalkStep, 8> mWalk;
  uint32_t mVisit = 0;
  int32_t mEagerDepth = 0; // inside a depth-first fallback
};

} // namespace zan
