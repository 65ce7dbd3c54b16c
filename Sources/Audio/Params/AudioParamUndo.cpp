#include "Sources/Audio/Params/AudioParamUndo.h"

#include "Sources/Platform/RecursiveMutex.h"

namespace zan {

CAudioParamUndo::CAudioParamUndo()
{
  initRecursiveMutex(&mMutex, "undo history mutex");
  initRecursiveMutex(&mStepMutex, "undo step mutex");
}

CAudioParamUndo::~CAudioParamUndo()
{
  mHistory.reset();
  destroyMutex(&mStepMutex);
  destroyMutex(&mMutex);
}

CError* CAudioParamUndo::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  const int32_t limit = getAttrInt("undo-count-max");
  CMutexGuard guard(&mMutex);
  mLimit = limit >= 5 ? limit : 4;
  return nullptr;
}

void CAudioParamUndo::setCollector(CAudioParamCollector* collector)
{
  CMutexGuard guard(&mMutex);
  mCollector = collector;
}

int32_t CAudioParamUndo::getLimit()
{
  CMutexGuard guard(&mMutex);
  return mLimit;
}

void CAudioParamUndo::submitUndoData(CAudioParamUndoData* entry)
{
  CMutexGuard guard(&mMutex);
  if (!entry->hasSnapshots()) {
    CAudioParamUndoData::destroy(entry);
    return;
  }
  if (!mHistory)
    mHistory.create();
  ++mGeneration;
  CAudioParamUndoHistory& h = *mHistory;
  if (h.position >= 1 && entry->isMerging()) {
    CAudioParamUndoData& last = h.entries[h.position - 1];
    if (last.isMerging() && last.getMergeId() == entry->getMergeId() && last.tryMerge(*entry)) {
      CAudioParamUndoData::destroy(entry);
      return;
    }
  }
  while (h.entries.count() > h.position)
    h.entries.removeAt(h.entries.count() - 1);
  while (h.entries.count() >= mLimit && h.entries.count() > 0)
    h.entries.removeAt(0);
  h.entries.add(entry);
  h.position = h.entries.count();
  onUndoHistoryChanged();
}

void CAudioParamUndo::getHistory(CStringArray& names, int32_t& position)
{
  CMutexGuard guard(&mMutex);
  names.clear();
  names.add("Undo history start");
  position = 0;
  if (!mHistory)
    return;
  for (int32_t i = 0; i < mHistory->entries.count(); ++i)
    names.add(mHistory->entries[i].getLabel());
  position = mHistory->position;
}

void CAudioParamUndo::setHistoryPos(int32_t target, bool notify)
{
  CMutexGuard steps(&mStepMutex);
  bool moved = false;
  for (;;) {
    COwnedPtr<CAudioParamUndoData> step;
    CAudioParamCollector* collector = nullptr;
    uint64_t generation = 0;
    bool forward = false;
    int32_t index = 0;
    {
      CMutexGuard guard(&mMutex);
      if (target < 0 || !mHistory || target > mHistory->entries.count() || target == mHistory->position)
        break;
      forward = mHistory->position < target;
      index = forward ? mHistory->position : mHistory->position - 1;
      step.create(mHistory->entries[index]);
      collector = mCollector;
      generation = mGeneration;
      moved = true;
    }
    if (collector) {
      if (forward)
        step->redo(collector);
      else
        step->undo(collector);
    }
    CMutexGuard guard(&mMutex);
    if (generation != mGeneration || !mHistory)
      break;
    mHistory->position = forward ? index + 1 : index;
  }
  if (moved && notify) {
    CMutexGuard guard(&mMutex);
    onUndoHistoryChanged();
  }
}

void CAudioParamUndo::exchangeHistory(CHistorySlot& a, CHistorySlot& b)
{
  CMutexGuard guard(&mMutex);
  a.reset(mHistory.release());
  mHistory.reset(b.release());
  ++mGeneration;
  onUndoHistoryChanged();
}

void CAudioParamUndo::copyHistory(CHistorySlot& slot)
{
  CMutexGuard guard(&mMutex);
  if (mHistory)
    slot.create(*mHistory);
  else
    slot.reset();
}

void CAudioParamUndo::clearHistory()
{
  CMutexGuard guard(&mMutex);
  mHistory.reset();
  ++mGeneration;
  onUndoHistoryChanged();
}

} // namespace zan
