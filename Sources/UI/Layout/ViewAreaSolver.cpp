#include "Sources/UI/Layout/ViewAreaSolver.h"

#include "Sources/Core/Runtime/Console.h"
#include "Sources/Other/Raster/Opacity.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace zan {

CViewAreaSolver::~CViewAreaSolver()
{
  for (CVariable* block : mBlocks)
    releaseBlock(block);
}

void CViewAreaSolver::releaseBlock(CVariable* block)
{
  for (uint32_t i = 0; i < kBlockRecords; ++i)
    block[i].~CVariable();
  CMemPool::free(block);
}

// --- variables ---------------------------------------------------------------

int32_t CViewAreaSolver::allocVariable(CViewArea* owner, CVariable** recordOut)
{
  if (mFreeHead < 0) {
    const uint32_t first = mCapacity;
    reserveVariables(mCapacity + 1);
    // Chained so that the lowest new index is handed out first.
    for (uint32_t n = first; n < mCapacity; ++n)
      variable(n).nextFree = n + 1 < mCapacity ? int32_t(n + 1) : -1;
    mFreeHead = int32_t(first);
  }
  const uint32_t n = uint32_t(mFreeHead);
  CVariable& record = variable(n);
  mFreeHead = record.nextFree;
  record.value = 0.0;
  record.owner = owner;
  ++mLiveCount;
  *recordOut = &record;
  return int32_t(n);
}

void CViewAreaSolver::reserveVariables(uint32_t count)
{
  const int32_t wanted = int32_t((uint64_t(count) + kBlockRecords - 1) / kBlockRecords);
  if (wanted < mBlocks.count()) {
    // Unchain the dropped records, keeping the order of the others.
    const uint32_t limit = uint32_t(wanted) * kBlockRecords;
    int32_t* link = &mFreeHead;
    uint32_t dropped = 0;
    while (*link >= 0) {
      if (uint32_t(*link) >= limit) {
        *link = variable(uint32_t(*link)).nextFree;
        ++dropped;
      } else {
        link = &variable(uint32_t(*link)).nextFree;
      }
    }
    assert(dropped == mCapacity - limit && "only free records may be dropped");
    (void)dropped;
    while (mBlocks.count() > wanted) {
      releaseBlock(mBlocks[mBlocks.count() - 1]);
      mBlocks.removeAt(mBlocks.count() - 1);
    }
  }
  while (mBlocks.count() < wanted) {
    auto* block = static_cast<CVariable*>(CMemPool::allocateOrAbort(uint64_t(kBlockRecords) * sizeof(CVariable)));
    for (uint32_t i = 0; i < kBlockRecords; ++i)
      new (&block[i]) CVariable();
    mBlocks.add(block);
  }
  mCapacity = uint32_t(mBlocks.count()) * kBlockRecords;
}

void CViewAreaSolver::freeVariable(uint32_t n)
{
  assert(variable(n).owner && "the variable is free already");
  clearExpression(n);
  CVariable& record = variable(n);
  for (int32_t i = 0; i < record.dependents.count(); ++i) {
    const uint32_t d = record.dependents[i];
    // Left in the lists of the other variables d read: empty code evaluates
    // to nothing there.
    if (d < mCapacity)
      variable(d).expression.clear();
  }
  resetStorage(record);
  record.nextFree = mFreeHead;
  mFreeHead = int32_t(n);
  --mLiveCount;
}

// Back to inline storage, giving any pool blocks back.
void CViewAreaSolver::resetStorage(CVariable& record)
{
  record.~CVariable();
  new (&record) CVariable();
}

// --- code ----------------------------------------------------------------------

void CViewAreaSolver::setExpression(uint32_t n, const CViewAreaExpr& expr)
{
  CVariable& record = variable(n);
  if (!record.expression.isEmpty() && record.expression.sameWords(expr))
    return;
  clearExpression(n);
  if (!acceptsCode(expr))
    return;
  record.expression = expr;
  linkDependencies(n, false);
  evaluate(n, 0);
}

void CViewAreaSolver::clearExpression(uint32_t n)
{
  CVariable& record = variable(n);
  if (record.expression.isEmpty())
    return;
  linkDependencies(n, true);
  record.expression.clear();
}

void CViewAreaSolver::setValue(uint32_t n, double v)
{
  clearExpression(n);
  CVariable& record = variable(n);
  if (!layoutValueDiffers(record.value, v))
    return;
  record.value = v;
  propagate(n, 0);
  markChanged(record.owner);
}

int32_t CViewAreaSolver::internConstant(double v)
{
  // The tolerance test alone would match an infinity or NaN on either side
  // with anything.
  const bool finite = std::isfinite(v);
  for (int32_t i = 0; i < mConstants.count(); ++i) {
    const double c = mConstants[i];
    if (finite != bool(std::isfinite(c)))
      continue;
    if (finite ? !(std::fabs(c - v) > (std::fabs(c) + std::fabs(v)) * 0.0001)
               : (c == v || (std::isnan(c) && std::isnan(v))))
      return i;
  }
  mConstants.add(v);
  return mConstants.count() - 1;
}

void CViewAreaSolver::linkDependencies(uint32_t n, bool unlink)
{
  const CViewAreaExpr& code = variable(n).expression;
  for (int32_t i = 0; i < code.count(); ++i) {
    if (code[i] == kAreaOpConstant) {
      ++i;
    } else if (code[i] == kAreaOpVariable && i + 1 < code.count()) {
      CDependents& dependents = variable(code[++i]).dependents;
      if (unlink)
        dependents.removeFirst(n);
      else if (dependents.indexOf(n) < 0)
        dependents.add(n);
    }
  }
}

// Walks the stack depth the code needs, so that runCode can trust it.
bool CViewAreaSolver::acceptsCode(const CViewAreaExpr& expr) const
{
  const uint32_t* words = expr.data();
  const int32_t length = expr.count();
  int32_t depth = 0;
  int32_t lastConstant = -1; // the constant just pushed, for max-of-N
  for (int32_t i = 0; i < length; ++i) {
    const uint32_t op = words[i];
    int32_t needs = 0;
    int32_t leaves = 0;
    int32_t pushedConstant = -1;
    switch (op) {
    case kAreaOpConstant:
    case kAreaOpVariable:
      if (i + 1 >= length)
        return false;
      if (op == kAreaOpConstant ? words[i + 1] >= uint32_t(mConstants.count())
                                : words[i + 1] >= mCapacity || !variable(words[i + 1]).owner)
        return false; // beyond its table, or a free record
      if (op == kAreaOpConstant)
        pushedConstant = int32_t(words[i + 1]);
      ++i;
      leaves = 1;
      break;
    case kAreaOpHalf:
    case kAreaOpFloor:
    case kAreaOpRound:
      needs = leaves = 1;
      break;
    case kAreaOpDivideOrFallback:
    case kAreaOpClamp:
      needs = 3;
      leaves = 1;
      break;
    case kAreaOpMaxOfN: {
      if (lastConstant < 0)
        return false;
      const double count = roundHalfAway(mConstants[lastConstant]);
      if (!(count >= 0.0 && count < double(kStackValues)))
        return false;
      needs = int32_t(count) + 1;
      leaves = 1;
      break;
    }
    default:
      if (op > kAreaOpVariable)
        break; // skipped
      needs = 2;
      leaves = 1;
      break;
    }
    if (depth < needs)
      return false;
    depth += leaves - needs;
    if (depth > kStackValues)
      return false;
    lastConstant = pushedConstant;
  }
  return true;
}

// The stack stays in this frame, so deep propagation chains do not carry it.
__attribute__((noinline)) bool CViewAreaSolver::runCode(const CViewAreaExpr& expr, double& result) const
{
  double stack[kStackValues];
  double* sp = stack; // next free slot; sp[-1] is the top
  const uint32_t* words = expr.data();
  const int32_t length = expr.count();
  const double* constants = mConstants.data();
  for (int32_t i = 0; i < length; ++i) {
    switch (words[i]) {
    case kAreaOpConstant:
      *sp++ = constants[words[++i]];
      break;
    case kAreaOpDivide:
      sp[-2] = sp[-2] / sp[-1];
      --sp;
      break;
    case kAreaOpDivideOrFallback: {
      const double b = sp[-2];
      sp[-3] = std::fabs(b) > std::fabs(b) * 0.0001 ? sp[-3] / b : sp[-1];
      sp -= 2;
      break;
    }
    case kAreaOpHalf:
      sp[-1] *= 0.5;
      break;
    case kAreaOpFloor:
      sp[-1] = std::floor(sp[-1]);
      break;
    case kAreaOpMax:
      sp[-2] = sp[-2] > sp[-1] ? sp[-2] : sp[-1];
      --sp;
      break;
    case kAreaOpMaxOfN: {
      const int32_t count = int32_t(roundHalfAway(sp[-1]));
      if (count == 0) {
        sp[-1] = 0.0;
        break;
      }
      double largest = -1e20;
      for (int32_t k = 2; k <= count + 1; ++k)
        largest = sp[-k] > largest ? sp[-k] : largest;
      sp -= count;
      sp[-1] = largest;
      break;
    }
    case kAreaOpMin:
      sp[-2] = sp[-2] < sp[-1] ? sp[-2] : sp[-1];
      --sp;
      break;
    case kAreaOpClamp: {
      const double low = sp[-3] < sp[-2] ? sp[-2] : sp[-3]; // max(lo, x): lo when lo > x
      sp[-3] = low < sp[-1] ? low : sp[-1];
      sp -= 2;
      break;
    }
    case kAreaOpSubtract:
      sp[-2] = sp[-2] - sp[-1];
      --sp;
      break;
    case kAreaOpMultiply:
      sp[-2] = sp[-2] * sp[-1];
      --sp;
      break;
    case kAreaOpAdd:
      sp[-2] = sp[-2] + sp[-1];
      --sp;
      break;
    case kAreaOpRound:
      sp[-1] = roundHalfAway(sp[-1]);
      break;
    case kAreaOpVariable:
      *sp++ = variable(words[++i]).value;
      break;
    default:
      break; // not an opcode: skipped
    }
  }
  if (sp != stack + 1)
    return false;
  result = stack[0];
  return true;
}

void CViewAreaSolver::evaluate(uint32_t n, int32_t level)
{
  const CVariable& record = variable(n);
  if (record.expression.isEmpty())
    return;
  double result;
  if (runCode(record.expression, result))
    assignValue(n, level + 1, result);
}

void CViewAreaSolver::assignValue(uint32_t n, int32_t level, double v)
{
  CVariable& record = variable(n);
  if (!layoutValueDiffers(record.value, v))
    return;
  if (level > kMaxLevel) {
    char line[64];
    std::snprintf(line, sizeof line, "Too many recursions (level %i)", int(level));
    writeConsole(line, true);
    return;
  }
  record.value = v;
  propagate(n, level);
  markChanged(record.owner);
}

// A variable read along several paths (a scale change reaches most of the
// window through thousands of them) is evaluated once, after everything it
// reads, instead of once per path. For an acyclic set of readers whose
// longest chain stays within kMaxLevel this ends where the depth-first walk
// ends; a cycle or a longer chain takes the depth-first walk itself.
void CViewAreaSolver::propagate(uint32_t n, int32_t level)
{
  CVariable& record = variable(n);
  if (mEagerDepth > 0 || record.dependents.isEmpty() || !orderReaders(n, level)) {
    ++mEagerDepth;
    evaluateDependents(record, level);
    --mEagerDepth;
    return;
  }
  const uint32_t visit = mVisit;
  for (int32_t i = mOrder.count() - 1; i >= 0; --i) {
    const uint32_t m = mOrder[i];
    CVariable& reader = variable(m);
    if (m != n) {
      double result;
      if (reader.dirty != visit || !runCode(reader.expression, result) || !layoutValueDiffers(reader.value, result))
        continue;
      reader.value = result;
      reader.changed = visit;
    }
    for (uint32_t d : reader.dependents)
      if (d < mCapacity)
        variable(d).dirty = visit;
  }
  // Owners of deeper variables first, n's own owner by the caller.
  for (int32_t i = 0; i + 1 < mOrder.count(); ++i) {
    const CVariable& reader = variable(mOrder[i]);
    if (reader.changed == visit)
      markChanged(reader.owner);
  }
}

// mOrder: n and the variables that read it, directly or not, in post order
// (readers before what they read). False for a cycle or a chain longer than
// the level limit allows.
bool CViewAreaSolver::orderReaders(uint32_t n, int32_t level)
{
  if (++mVisit == 0) {
    for (CVariable* block : mBlocks)
      for (uint32_t i = 0; i < kBlockRecords; ++i)
        block[i].visit = block[i].dirty = block[i].changed = 0;
    mVisit = 1;
  }
  const uint32_t visit = mVisit;
  mOrder.clear();
  mWalk.clear();
  variable(n).visit = visit;
  variable(n).height = -1;
  mWalk.add(CWalkStep{n, 0});
  while (!mWalk.isEmpty()) {
    CWalkStep& step = mWalk[mWalk.count() - 1];
    CVariable& record = variable(step.n);
    if (step.next < record.dependents.count()) {
      const uint32_t d = record.dependents[step.next++];
      if (d >= mCapacity)
        continue;
      CVariable& reader = variable(d);
      if (reader.expression.isEmpty())
        continue; // evaluates to nothing
      if (reader.visit == visit) {
        if (reader.height < 0)
          return false; // a cycle
        continue;
      }
      reader.visit = visit;
      reader.height = -1;
      if (level + mWalk.count() > kMaxLevel)
        return false;
      mWalk.add(CWalkStep{d, 0});
      continue;
    }
    int32_t height = 0;
    for (uint32_t d : record.dependents) {
      if (d < mCapacity && variable(d).visit == visit && !variable(d).expression.isEmpty() && variable(d).height + 1 > height)
        height = variable(d).height + 1;
    }
    record.height = height;
    mOrder.add(step.n);
    mWalk.removeAt(mWalk.count() - 1);
  }
  return level + variable(n).height <= kMaxLevel;
}

void CViewAreaSolver::evaluateDependents(CVariable& record, int32_t level)
{
  // The count is read again before each step. Readers freed after their
  // code was emptied stay listed, and may lie beyond a shrunk table.
  for (int32_t i = 0; i < record.dependents.count(); ++i)
    if (record.dependents[i] < mCapacity)
      evaluate(record.dependents[i], level);
}

// --- pending lists -------------------------------------------------------------

void CViewAreaSolver::fileArea(EList which, CViewArea* area)
{
  COwnedPtr<CViewAreaList>& list = mLists[which];
  if (!list)
    list.create();
  CAreaIndex& index = mIndexes[which];
  if (index.isBuilt()) {
    if (index.insert(area))
      list->add(area);
    return;
  }
  // From the back: during a propagation the owner filed last is the likeliest.
  for (int32_t i = list->count() - 1; i >= 0; --i)
    if ((*list)[i] == area)
      return;
  list->add(area);
  if (list->count() > kSearchedEntries)
    index.build(*list);
}

void CViewAreaSolver::removeArea(CViewArea* area)
{
  for (int32_t i = 0; i < kListCount; ++i) {
    if (mLists[i] && mLists[i]->removeFirst(area) && mIndexes[i].isBuilt())
      mIndexes[i].erase(area);
  }
}

// --- index of a long list ------------------------------------------------------------

CViewAreaSolver::CAreaIndex::~CAreaIndex()
{
  if (mSlots)
    CMemPool::free(mSlots);
}

uint32_t CViewAreaSolver::CAreaIndex::slotOf(const CViewArea* area) const
{
  // Areas are pool blocks of one size class: the low bits say nothing.
  const uint64_t key = uint64_t(reinterpret_cast<uintptr_t>(area)) >> 4;
  return uint32_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mMask;
}

void CViewAreaSolver::CAreaIndex::build(const CViewAreaList& list)
{
  reset();
  for (CViewArea* area : list)
    insert(area);
}

bool CViewAreaSolver::CAreaIndex::insert(CViewArea* area)
{
  if (2 * (mCount + 1) > mMask + 1 || !mSlots)
    grow();
  uint32_t i = slotOf(area);
  while (mSlots[i]) {
    if (mSlots[i] == area)
      return false;
    i = (i + 1) & mMask;
  }
  mSlots[i] = area;
  ++mCount;
  return true;
}

// Linear probing: the entries after the hole that would no longer be
// reached move back into it.
void CViewAreaSolver::CAreaIndex::erase(CViewArea* area)
{
  uint32_t hole = slotOf(area);
  while (mSlots[hole] != area) {
    if (!mSlots[hole])
      return;
    hole = (hole + 1) & mMask;
  }
  mSlots[hole] = nullptr;
  --mCount;
  for (uint32_t i = (hole + 1) & mMask; mSlots[i]; i = (i + 1) & mMask) {
    const uint32_t home = slotOf(mSlots[i]);
    // Stays when its home lies cyclically in (hole, i].
    if (((i - home) & mMask) < ((i - hole) & mMask))
      continue;
    mSlots[hole] = mSlots[i];
    mSlots[i] = nullptr;
    hole = i;
  }
}

void CViewAreaSolver::CAreaIndex::grow()
{
  CViewArea** old = mSlots;
  const uint32_t oldSlots = old ? mMask + 1 : 0;
  const uint32_t slots = oldSlots ? 2 * oldSlots : 4 * kSearchedEntries;
  mSlots = static_cast<CViewArea**>(CMemPool::allocateOrAbort(uint64_t(slots) * sizeof(CViewArea*)));
  std::memset(mSlots, 0, slots * sizeof(CViewArea*));
  mMask = slots - 1;
  mCount = 0;
  for (uint32_t i = 0; i < oldSlots; ++i)
    if (old[i])
      insert(old[i]);
  if (old)
    CMemPool::free(old);
}

void CViewAreaSolver::CAreaIndex::reset()
{
  if (mCount)
    std::memset(mSlots, 0, (uint64_t(mMask) + 1) * sizeof(CViewArea*));
  mCount = 0;
}

} // namespace zan
