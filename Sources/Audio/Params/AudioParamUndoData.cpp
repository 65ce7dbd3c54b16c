#include "Sources/Audio/Params/AudioParamUndoData.h"

#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamChangeList.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Core/Runtime/MemPool.h"

#include <new>

namespace zan {

namespace {

// The group's values into out (items copied into items, new ids stored);
// returns the element count.
int32_t copyGroup(const CAudioParamStorage& values, int32_t group, bool empty, CArray<double, 8>& out,
                  CAudioParamData& items)
{
  out.clear();
  if (empty || !values.isInitialised() || group < 0 || group >= values.getGroupCount())
    return 0;
  const int32_t count = values.getElementCount(group);
  const double* v = values.getGroupValues(group);
  if (values.isFloat()) {
    const int64_t n = int64_t(count) * values.getLayout().elementSize;
    for (int64_t i = 0; i < n; ++i)
      out.add(v[i]);
  } else {
    for (int32_t i = 0; i < count; ++i)
      out.add(double(items.copyItem(values.getItems(), paramItemId(v[i]))));
  }
  return count;
}

void releaseIds(CAudioParamUndoSnapshot& s, CArray<double, 8>& ids)
{
  if (s.layout.dataType != kParamFloat)
    for (double id : ids)
      s.items.remove(paramItemId(id));
  ids.clear();
}

CAudioParamUndoSnapshot* findSnapshot(CAudioParamUndoParam* entry, int32_t group)
{
  for (int32_t i = 0; i < entry->snapshots.count(); ++i)
    if (entry->snapshots[i].group == group)
      return &entry->snapshots[i];
  return nullptr;
}

} // namespace

CAudioParamUndoData::CAudioParamUndoData(const CString& label, bool merging, int32_t mergeId)
    : mLabel(label), mMerging(merging), mMergeId(mergeId)
{
}

CAudioParamUndoData::CAudioParamUndoData(const CAudioParamUndoData& other)
    : mLabel(other.mLabel), mMerging(other.mMerging), mMergeId(other.mMergeId)
{
  for (const auto& node : other.mParams) {
    CAudioParamUndoParam* copy = findOrAddParam(node.key);
    for (int32_t i = 0; i < node.value->snapshots.count(); ++i)
      copy->snapshots.addNew(node.value->snapshots[i]);
    copy->editMarks = node.value->editMarks;
  }
}

CAudioParamUndoData::~CAudioParamUndoData()
{
  for (const auto& node : mParams) {
    node.value->~CAudioParamUndoParam();
    CMemPool::free(node.value);
  }
}

CAudioParamUndoData* CAudioParamUndoData::create(const CString& label, bool merging, int32_t mergeId)
{
  return new (CMemPool::allocateOrAbort(sizeof(CAudioParamUndoData))) CAudioParamUndoData(label, merging, mergeId);
}

void CAudioParamUndoData::destroy(CAudioParamUndoData* entry)
{
  if (!entry)
    return;
  entry->~CAudioParamUndoData();
  CMemPool::free(entry);
}

bool CAudioParamUndoData::hasSnapshots() const
{
  for (const auto& node : mParams)
    if (node.value->snapshots.count() > 0)
      return true;
  return false;
}

CAudioParamUndoParam* CAudioParamUndoData::findOrAddParam(const CString& name)
{
  auto* node = mParams.findOrAdd(name);
  if (!node->value)
    node->value = new (CMemPool::allocateOrAbort(sizeof(CAudioParamUndoParam))) CAudioParamUndoParam();
  return node->value;
}

void CAudioParamUndoData::recordOld(const CString& name, int32_t group, const CAudioParamStorage& values, bool empty)
{
  CAudioParamUndoParam* entry = findOrAddParam(name);
  if (findSnapshot(entry, group))
    return;
  CAudioParamUndoSnapshot* s = entry->snapshots.addNew();
  s->group = group;
  s->layout = values.getLayout();
  s->oldCount = copyGroup(values, group, empty, s->oldValues, s->items);
}

void CAudioParamUndoData::recordNew(const CString& name, int32_t group, const CAudioParamStorage& values, bool empty)
{
  auto* node = mParams.find(name);
  CAudioParamUndoSnapshot* s = node ? findSnapshot(node->value, group) : nullptr;
  if (!s || s->layout != values.getLayout())
    return;
  releaseIds(*s, s->newValues);
  s->newCount = copyGroup(values, group, empty, s->newValues, s->items);
}

int32_t CAudioParamUndoData::recordOldGroups(const CString& name, const CAudioParamStorage& values)
{
  const int32_t groups = values.getGroupCount();
  for (int32_t i = 0; i < groups; ++i)
    recordOld(name, i, values, false);
  return groups;
}

void CAudioParamUndoData::recordNewGroups(const CString& name, const CAudioParamStorage& values, int32_t groupsBefore)
{
  const int32_t groups = values.getGroupCount();
  for (int32_t i = groupsBefore; i < groups; ++i)
    recordOld(name, i, values, true);
  for (int32_t i = 0; i < groups; ++i)
    recordNew(name, i, values, false);
  for (int32_t i = groups; i < groupsBefore; ++i)
    recordNew(name, i, values, true);
}

void CAudioParamUndoData::getSnapshots(CArray<CAudioParamEditMarks*>& marks)
{
  marks.clear();
  for (const auto& node : mParams)
    marks.add(&node.value->editMarks);
}

bool CAudioParamUndoData::tryMerge(const CAudioParamUndoData& next)
{
  if (mParams.count() != next.mParams.count())
    return false;
  for (auto a = mParams.begin(), b = next.mParams.begin(); a != mParams.end(); ++a, ++b) {
    const CAudioParamUndoParam& pa = *(*a).value;
    const CAudioParamUndoParam& pb = *(*b).value;
    if ((*a).key != (*b).key || pa.snapshots.count() != pb.snapshots.count())
      return false;
    for (int32_t i = 0; i < pa.snapshots.count(); ++i) {
      const CAudioParamUndoSnapshot& sa = pa.snapshots[i];
      const CAudioParamUndoSnapshot& sb = pb.snapshots[i];
      if (sa.group != sb.group || sa.newCount != sb.newCount || sa.layout != sb.layout)
        return false;
    }
  }
  for (auto a = mParams.begin(), b = next.mParams.begin(); a != mParams.end(); ++a, ++b) {
    CAudioParamUndoParam& pa = *(*a).value;
    const CAudioParamUndoParam& pb = *(*b).value;
    for (int32_t i = 0; i < pa.snapshots.count(); ++i) {
      CAudioParamUndoSnapshot& sa = pa.snapshots[i];
      const CAudioParamUndoSnapshot& sb = pb.snapshots[i];
      releaseIds(sa, sa.newValues);
      for (double v : sb.newValues)
        sa.newValues.add(sa.layout.dataType == kParamFloat ? v : double(sa.items.copyItem(sb.items, paramItemId(v))));
    }
  }
  return true;
}

void CAudioParamUndoData::apply(CAudioParamCollector* collector, bool redo) const
{
  CAudioParamChangeList* list = CAudioParamChangeList::create();
  CAudioParamChangeContext context;
  context.batch = list;
  for (const auto& node : mParams) {
    CAudioParam* param = collector->findParam(node.key);
    const CAudioParamUndoParam& entry = *node.value;
    for (int32_t i = 0; i < entry.snapshots.count(); ++i) {
      const CAudioParamUndoSnapshot& s = entry.snapshots[i];
      CAudioParamValueSet set;
      set.group = uint32_t(s.group);
      set.first = 0;
      set.count = redo ? s.newCount : s.oldCount;
      set.truncate = true;
      set.changer = this;
      set.layout = s.layout;
      set.values = set.count > 0 ? (redo ? s.newValues.data() : s.oldValues.data()) : nullptr;
      set.items = &s.items;
      param->setValues(set, nullptr, &context);
    }
  }
  collector->queueChangeList(&list);
  if (list)
    CAudioParamChangeList::destroy(list);
}

CAudioParamUndoHistory::CAudioParamUndoHistory(const CAudioParamUndoHistory& other) : position(other.position)
{
  for (int32_t i = 0; i < other.entries.count(); ++i)
    entries.addNew(other.entries[i]);
}

} // namespace zan
