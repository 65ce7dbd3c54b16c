#include "Sources/Audio/Params/AudioParamLookahead.h"

#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamCollector.h"

namespace zan {

CAudioParamLookahead::CAudioParamLookahead(CAudioParamCollector* collector) : mCollector(collector) {}

CAudioParamLookahead::~CAudioParamLookahead()
{
  stopWatching();
}

int32_t CAudioParamLookahead::watch(CAudioParam* param)
{
  for (int32_t i = 0; i < mWatched.count(); ++i)
    if (mWatched[i].param == param)
      return i;
  auto* mirror = new CAudioParamStorage;
  {
    std::lock_guard<std::mutex> guard(mMutex);
    mWatched.add({param, mirror});
  }
  CAudioParamLock lock(param, nullptr);
  {
    std::lock_guard<std::mutex> guard(mMutex);
    mirror->copyFrom(param->getValues());
  }
  param->addLookahead(this, &lock);
  return mWatched.count() - 1;
}

void CAudioParamLookahead::stopWatching()
{
  for (const CWatched& w : mWatched)
    w.param->removeLookahead(this, nullptr);
  if (mCollector)
    mCollector->forgetLookahead(this);
  std::lock_guard<std::mutex> guard(mMutex);
  for (const CWatched& w : mWatched)
    delete w.mirror;
  mWatched.clear();
}

void CAudioParamLookahead::onChange(CAudioParam* param, CAudioParamLock* lock, const CAudioParamChangeContext* context)
{
  (void)lock; // the caller holds it: the values read here are settled
  {
    std::lock_guard<std::mutex> guard(mMutex);
    for (const CWatched& w : mWatched)
      if (w.param == param)
        w.mirror->copyFrom(param->getValues());
    if (!context || !context->batch) {
      prepareAhead();
      return;
    }
  }
  mCollector->deferLookahead(this);
}

void CAudioParamLookahead::runDeferred()
{
  std::lock_guard<std::mutex> guard(mMutex);
  prepareAhead();
}

double CAudioParamLookahead::mirrorValue(int32_t index, int32_t group, int32_t element, double fallback) const
{
  const CAudioParamStorage& storage = *mWatched[index].mirror;
  if (!storage.isInitialised())
    return fallback;
  const CAudioParamLayout& layout = storage.getLayout();
  return CAudioParam::readValue(storage, layout.singleGroup ? 0 : group, layout.singleElement ? 0 : element);
}

} // namespace zan
