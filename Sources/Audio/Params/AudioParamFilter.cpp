#include "Sources/Audio/Params/AudioParamFilter.h"

#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamFilterDef.h"
#include "Sources/Audio/Params/AudioParamInfo.h"

#include <new>

namespace zan {

namespace {

// Lock entries on the caller's stack, constructed in place one by one so
// they are released in reverse by hand.
class CLockSet
{
public:
  ~CLockSet()
  {
    while (mCount > 0)
      entry(--mCount)->~CAudioParamLock();
  }
  CAudioParamLock* add(CAudioParam* param, CAudioParamLock* outer)
  {
    return new (mSlots[mCount++].bytes) CAudioParamLock(param, outer);
  }

private:
  struct Slot
  {
    alignas(CAudioParamLock) unsigned char bytes[sizeof(CAudioParamLock)];
  };
  CAudioParamLock* entry(int32_t i) { return std::launder(reinterpret_cast<CAudioParamLock*>(mSlots[i].bytes)); }
  Slot mSlots[CAudioParamFilter::kMaxParams];
  int32_t mCount = 0;
};

// Locks the parameters in order, joining the caller's own; false when one
// has no layout yet.
bool lockAll(CAudioParam* const* params, int32_t n, CAudioParamLock* caller, CLockSet& locks,
             CAudioParamFilterRecord* records)
{
  bool laidOut = true;
  for (int32_t i = 0; i < n; ++i) {
    CAudioParam* p = params[i];
    CAudioParamLock* lock = locks.add(p, caller && caller->param == p ? caller : nullptr);
    records[i] = {p, p->getInfo(), &p->getValues(), lock};
    laidOut = laidOut && p->getValues().isInitialised();
  }
  return laidOut;
}

CError* checkCount(int32_t given, int32_t required, const char* tooFew, const char* tooMany)
{
  if (given < required)
    return ZAN_ERROR_NEW(gEmptyString, tooFew, CString::fromInt(given), CString::fromInt(required));
  if (given > CAudioParamFilter::kMaxParams)
    return ZAN_ERROR_NEW(gEmptyString, tooMany, CString::fromInt(given));
  return nullptr;
}

} // namespace

CAudioParamFilter::~CAudioParamFilter()
{
  if (!mAttached)
    return;
  CLockSet locks;
  for (int32_t i = 0; i < mSourceCount; ++i) {
    CAudioParamLock* lock = locks.add(mSources[i], nullptr);
    mSources[i]->removeFilter(this, lock);
  }
}

CError* CAudioParamFilter::init(CAudioParamFilterDef* def, CAudioParamCollector* collector, const CStringArray& sources,
                                const CStringArray& destinations)
{
  mDef = def;
  mCollector = collector;
  if (CError* e = checkCount(
          sources.count(), getSrcParamCount(),
          "@zanstr_CAudioParamFilter_init_NotEnoughSrcParams Not enough source parameters %1 defined in the param filter (required %2).",
          "@zanstr_CAudioParamFilter_init_TooManySrcParams Too many source parameters %1 defined in the param filter."))
    return e;
  if (CError* e = checkCount(
          destinations.count(), getDstParamCount(),
          "@zanstr_CAudioParamFilter_init_NotEnoughDstParams Not enough destination parameters %1 defined in the param filter (required %2).",
          "@zanstr_CAudioParamFilter_init_TooManyDstParams Too many destination parameters %1 defined in the param filter."))
    return e;
  mSourceCount = sources.count();
  mDestinationCount = destinations.count();
  for (int32_t i = 0; i < mSourceCount; ++i)
    mSources[i] = collector->findRemappedParam(sources[i]);
  for (int32_t i = 0; i < mDestinationCount; ++i)
    mDestinations[i] = collector->findRemappedParam(destinations[i]);
  return nullptr;
}

void CAudioParamFilter::attach()
{
  CLockSet sourceLocks, destinationLocks;
  CAudioParamLock* locks[kMaxParams];
  for (int32_t i = 0; i < mSourceCount; ++i)
    locks[i] = sourceLocks.add(mSources[i], nullptr);
  for (int32_t i = 0; i < mDestinationCount; ++i)
    destinationLocks.add(mDestinations[i], nullptr);
  for (int32_t i = 0; i < mSourceCount; ++i)
    mSources[i]->addFilter(this, locks[i]);
  mAttached = true;
  // destinationLocks goes first: declared last.
}

void CAudioParamFilter::run(CAudioParamLock* caller, const CAudioParamValueSet& set, CAudioParamChangeContext* context)
{
  CAudioParamFilterRecord sources[kMaxParams];
  CAudioParamFilterRecord destinations[kMaxParams];
  CLockSet sourceLocks;
  const bool sourcesReady = lockAll(mSources, mSourceCount, caller, sourceLocks, sources);
  CLockSet destinationLocks;
  const bool destinationsReady = lockAll(mDestinations, mDestinationCount, caller, destinationLocks, destinations);
  if (!sourcesReady || !destinationsReady)
    return;
  CAudioParamChangeContext chained = *context;
  apply(sources, destinations, set, &chained);
}

double CAudioParamFilter::sourceValue(const CAudioParamFilterRecord& source, int32_t group)
{
  const CAudioParamStorage& s = *source.values;
  if (!s.isInitialised())
    return 1.0;
  if (group >= 0 && group < s.getGroupCount() && s.getElementCount(group) > 0)
    return s.getGroupValues(group)[0];
  return s.getBaseValues().count() > 0 ? s.getBaseValues()[0] : 0.0;
}

void CAudioParamFilter::write(const CAudioParamFilterRecord& destination, uint32_t group, const void* changer,
                              const double* values, int32_t count, CAudioParamChangeContext* context)
{
  CAudioParamValueSet out;
  out.group = group;
  out.first = 0;
  out.count = count;
  out.truncate = true;
  out.changer = changer;
  out.layout = destination.values->getLayout();
  out.values = values;
  destination.param->setValues(out, destination.lock, context);
}

} // namespace zan
