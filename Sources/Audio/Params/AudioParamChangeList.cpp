#include "Sources/Audio/Params/AudioParamChangeList.h"

#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/MemPool.h"

#include <cstring>
#include <new>

namespace zan {

namespace {

const CAudioParamData kNoItems;

} // namespace

// ---------------------------------------------------------------------------
// Queued change

CAudioParamQueuedChange::CAudioParamQueuedChange(CAudioParam* p, const CAudioParamValueSet& from)
    : param(p), set(from)
{
  set.items = &mItems;
  const int32_t count = from.count > 0 ? from.count : 0;
  mValues.resize(count * valuesPerElement());
  for (int32_t k = 0; k < count; ++k)
    copyElement(mValues.data(), k, from, k);
  syncValues();
}

namespace {

// A block of reserve, else of the pool; home says which.
void* takeBlock(CAtomicLifo* reserve, CAtomicLifo*& home)
{
  void* block = reserve ? reserve->pop() : nullptr;
  home = block ? reserve : nullptr;
  return block ? block : CMemPool::allocateOrAbort(kReserveBlockBytes);
}

void giveBlock(void* block, CAtomicLifo* home)
{
  if (home)
    home->push(block);
  else
    CMemPool::free(block);
}

} // namespace

CAudioParamQueuedChange* CAudioParamQueuedChange::create(CAudioParam* p, const CAudioParamValueSet& set,
                                                         CAtomicLifo* reserve)
{
  CAtomicLifo* home;
  void* block = takeBlock(reserve, home);
  auto* change = new (block) CAudioParamQueuedChange(p, set);
  change->mHome = home;
  return change;
}

void CAudioParamQueuedChange::destroy(CAudioParamQueuedChange* change)
{
  CAtomicLifo* home = change->mHome;
  change->~CAudioParamQueuedChange();
  giveBlock(change, home);
}

int32_t CAudioParamQueuedChange::valuesPerElement() const
{
  return set.layout.dataType == kParamFloat ? set.layout.elementSize : 1;
}

void CAudioParamQueuedChange::syncValues()
{
  set.values = mValues.count() > 0 ? mValues.data() : nullptr;
}

void CAudioParamQueuedChange::release(int32_t from, int32_t to)
{
  if (set.layout.dataType == kParamFloat)
    return;
  for (int32_t k = from; k < to; ++k)
    mItems.remove(paramItemId(mValues[k]));
}

void CAudioParamQueuedChange::copyElement(double* target, int32_t to, const CAudioParamValueSet& source, int32_t from)
{
  if (set.layout.dataType == kParamFloat) {
    const int32_t n = set.layout.elementSize;
    std::memcpy(target + int64_t(to) * n, source.values + int64_t(from) * n, sizeof(double) * size_t(n));
    return;
  }
  const CAudioParamData& items = source.items ? *source.items : kNoItems;
  target[to] = double(mItems.copyItem(items, paramItemId(source.values[from])));
}

bool CAudioParamQueuedChange::merge(const CAudioParamValueSet& v)
{
  if (v.layout != set.layout || v.count < 0)
    return false;
  const int64_t qFirst = set.first;
  const int64_t qCount = set.count;
  const int64_t vFirst = v.first;
  const int64_t vEnd = vFirst + v.count;
  const int32_t per = valuesPerElement();

  if (vFirst <= qFirst) {
    if (!v.truncate && vEnd < qFirst)
      return false;
    if (v.truncate || vEnd >= qFirst + qCount) {
      // v replaces everything the record holds.
      release(0, int32_t(qCount));
      mValues.resize(v.count * per);
      for (int32_t k = 0; k < v.count; ++k)
        copyElement(mValues.data(), k, v, k);
      set.first = v.first;
      set.count = v.count;
      if (v.truncate)
        set.truncate = true;
      syncValues();
      return true;
    }
    // v covers the record's front: v's elements, then the record's behind v.
    const int32_t covered = int32_t(vEnd - qFirst);
    const int32_t newCount = int32_t(qCount + (qFirst - vFirst));
    CAudioParamValueArray merged;
    merged.resize(newCount * per);
    for (int32_t k = 0; k < v.count; ++k)
      copyElement(merged.data(), k, v, k);
    std::memcpy(merged.data() + int64_t(v.count) * per, mValues.data() + int64_t(covered) * per,
                sizeof(double) * size_t(int64_t(qCount - covered) * per));
    release(0, covered);
    mValues = merged;
    set.first = v.first;
    set.count = newCount;
    syncValues();
    return true;
  }

  if (vFirst > qFirst + qCount)
    return false;
  const int32_t o = int32_t(vFirst - qFirst);
  const int32_t e = o + v.count;
  release(o, e < qCount ? e : int32_t(qCount));
  if (e > qCount)
    mValues.resize(e * per);
  for (int32_t k = 0; k < v.count; ++k)
    copyElement(mValues.data(), o + k, v, k);
  if (e > qCount || v.truncate) {
    if (v.truncate) {
      // What lay behind the new end is gone.
      release(e, int32_t(qCount));
      set.truncate = true;
    }
    set.count = e;
    mValues.resize(e * per);
  }
  syncValues();
  return true;
}

// ---------------------------------------------------------------------------
// Change list

CAudioParamChangeList* CAudioParamChangeList::create(CAtomicLifo* reserve)
{
  CAtomicLifo* home;
  void* block = takeBlock(reserve, home);
  auto* list = new (block) CAudioParamChangeList();
  list->mHome = home;
  return list;
}

void CAudioParamChangeList::destroy(CAudioParamChangeList* list)
{
  if (!list)
    return;
  CAtomicLifo* home = list->mHome;
  list->~CAudioParamChangeList();
  giveBlock(list, home);
}

CAudioParamChangeList::~CAudioParamChangeList()
{
  while (head) {
    CAudioParamQueuedChange* next = head->next;
    CAudioParamQueuedChange::destroy(head);
    head = next;
  }
  tail = nullptr;
}

void CAudioParamChangeList::append(CAudioParamQueuedChange* change)
{
  change->next = nullptr;
  if (tail)
    tail->next = change;
  else
    head = change;
  tail = change;
}

bool CAudioParamChangeList::mergeChange(CAudioParam* param, const CAudioParamValueSet& set)
{
  if (set.group == CAudioParamValueSet::kWholeStorage)
    return false;
  CAudioParamQueuedChange* candidate = nullptr;
  for (CAudioParamQueuedChange* r = head; r; r = r->next) {
    if (r->param != param)
      continue;
    if (r->set.group == CAudioParamValueSet::kWholeStorage)
      candidate = nullptr;
    else if (r->set.group == set.group)
      candidate = r;
  }
  return candidate && candidate->merge(set);
}

void CAudioParamChangeList::appendList(CAudioParamChangeList& other)
{
  if (!other.head)
    return;
  if (tail)
    tail->next = other.head;
  else
    head = other.head;
  tail = other.tail;
  other.head = other.tail = nullptr;
}

void CAudioParamChangeList::mergeList(CAudioParamChangeList& other)
{
  if (!head) {
    appendList(other);
    return;
  }
  // Parameter to group to the record later changes may merge into.
  using CGroupIndex = CMap<uint32_t, CAudioParamQueuedChange*>;
  CMap<uintptr_t, CGroupIndex> index;
  auto enter = [&index](CAudioParamQueuedChange* r) {
    CGroupIndex& groups = index.findOrAdd(uintptr_t(r->param))->value;
    if (r->set.group == CAudioParamValueSet::kWholeStorage)
      groups.clear();
    else
      groups.findOrAdd(r->set.group)->value = r;
  };
  for (CAudioParamQueuedChange* r = head; r; r = r->next)
    enter(r);
  while (CAudioParamQueuedChange* r = other.head) {
    other.head = r->next;
    CAudioParamQueuedChange* target = nullptr;
    if (r->set.group != CAudioParamValueSet::kWholeStorage)
      if (auto* p = index.find(uintptr_t(r->param)))
        if (auto* g = p->value.find(r->set.group))
          target = g->value;
    if (target && target->merge(r->set)) {
      CAudioParamQueuedChange::destroy(r);
      continue;
    }
    append(r);
    enter(r);
  }
  other.tail = nullptr;
}

} // namespace zan
