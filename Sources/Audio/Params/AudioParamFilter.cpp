/*
 * Runs filters that derive destination parameters from source parameters, taking every parameter's
 * lock in a fixed order before reading or writing. CLockSet keeps up to kMaxParams locks on the
 * stack and releases them in reverse order. lockAll fills one record per parameter with its
 * description, storage and lock. A run locks the sources and then the destinations and calls
 * apply, which asks computeElement for each element and writes every destination through
 * setValues. The base computeElement sets no destination, so each destination is written back with
 * its present values.
 */
#include "Sources/Audio/Params/AudioParamFilter.h"

#include "Sources/Audio/Params/AudioParamChangeList.h"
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
    // There is no bound check here: init caps both counts at kMaxParams, and each set holds only
    // sources or only destinations.
    return new (mSlots[mCount++].bytes) CAudioParamLock(param, outer);
  }

private:
  struct Slot
  {
    alignas(CAudioParamLock) unsigned char bytes[sizeof(CAudioParamLock)];
  };
  // The lock was made by placement new in raw bytes; std::launder gives a pointer usable as that
  // object.
  CAudioParamLock* entry(int32_t i) { return std::launder(reinterpret_cast<CAudioParamLock*>(mSlots[i].bytes)); }
  Slot mSlots[CAudioParamFilter::kMaxParams];
  int32_t mCount = 0;
};

// Locks the parameters in order, joining the caller's own (all of them with
// joinAll); false when one has no layout yet.
bool lockAll(CAudioParam* const* params, int32_t n, CAudioParamLock* caller, bool joinAll, CLockSet& locks,
             CAudioParamFilterRecord* records)
{
  bool laidOut = true;
  for (int32_t i = 0; i < n; ++i) {
    CAudioParam* p = params[i];
    // A parameter joins caller when joinAll is set or when it is caller's own parameter; with no
    // caller, every lock stands alone. Destinations pass false, so only a destination that is the
    // triggering source joins.
    CAudioParamLock* lock = locks.add(p, caller && (joinAll || caller->param == p) ? caller : nullptr);
    records[i] = {p, p->getInfo(), &p->getValues(), lock};
    // Locking and recording go on after a parameter without a layout, so every record is filled
    // and every lock is released by locks.
    laidOut = laidOut && p->getValues().isInitialised();
  }
  return laidOut;
}

CError* checkArgumentCount(int32_t given, int32_t required, const char* tooFew, const char* tooMany)
{
  // E.g. given 1 with 2 required gives the too-few message with 1 and 2; given 10 fails against
  // kMaxParams 9.
  if (given < required)
    return ZAN_ERROR_NEW(gEmptyString, tooFew, CString::fromInt(given), CString::fromInt(required));
  if (given > CAudioParamFilter::kMaxParams)
    return ZAN_ERROR_NEW(gEmptyString, tooMany, CString::fromInt(given));
  return nullptr;
}

} // namespace

CAudioParamFilter::~CAudioParamFilter()
{
  // Counts are set only after init's checks pass, so an unattached or failed filter touches no
  // parameter.
  if (!mAttached)
    return;
  CLockSet locks;
  for (int32_t i = 0; i < mSourceCount; ++i) {
    // Each source is locked alone and stays held until this lock set ends.
    CAudioParamLock* lock = locks.add(mSources[i], nullptr);
    mSources[i]->removeFilter(this, lock);
  }
}

CError* CAudioParamFilter::init(CAudioParamFilterDef* def, CAudioParamCollector* collector, const CStringArray& sources,
                                const CStringArray& destinations)
{
  mDef = def;
  mCollector = collector;
  if (CError* e = checkArgumentCount(
          sources.count(), getSrcParamCount(),
          "@zanstr_CAudioParamFilter_init_NotEnoughSrcParams Not enough source parameters %1 defined in the param filter (required %2).",
          "@zanstr_CAudioParamFilter_init_TooManySrcParams Too many source parameters %1 defined in the param filter."))
    return e;
  if (CError* e = checkArgumentCount(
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
  // Before any source is locked: a run can only start under a lock that
  // holds the filter mutex.
  for (int32_t i = 0; i < mSourceCount; ++i)
    mSources[i]->markFilterSource();
  CLockSet sourceLocks, destinationLocks;
  CAudioParamLock* locks[kMaxParams];
  // Sources first, then destinations, each in list order, the same order a run uses; all stay held
  // while every source registers.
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
  // The caller's lock of the triggering source holds the collector's filter
  // mutex, which every lock of a source takes first: no other thread holds
  // a source meanwhile, so the others join the caller's lock instead of
  // being locked after it (two runs would lock them in opposite orders).
  CLockSet sourceLocks;
  // Both sets are locked before either result is checked.
  const bool sourcesReady = lockAll(mSources, mSourceCount, caller, true, sourceLocks, sources);
  CLockSet destinationLocks;
  const bool destinationsReady =
      lockAll(mDestinations, mDestinationCount, caller, false, destinationLocks, destinations);
  if (!sourcesReady || !destinationsReady)
    return;
  // The context's changes made during apply stay in this copy, not in the caller's context.
  CAudioParamChangeContext chained = *context;
  apply(sources, destinations, set, &chained);
}

void CAudioParamFilter::apply(const CAudioParamFilterRecord* sources, const CAudioParamFilterRecord* destinations,
                              const CAudioParamValueSet& set, CAudioParamChangeContext* context)
{
  const int32_t g = set.group == CAudioParamValueSet::kWholeStorage ? 0 : int32_t(set.group);
  const int64_t first = set.first;
  int64_t n = set.count;
  // A truncating set grows n to reach the end of the longest source group: first 2, count 3 and an
  // 8-element group give n 6. n never shrinks here.
  if (set.truncate)
    for (int32_t i = 0; i < mSourceCount; ++i) {
      const CAudioParamStorage& s = *sources[i].values;
      if (s.isInitialised() && g < s.getGroupCount() && s.getElementCount(g) > first + n)
        n = s.getElementCount(g) - first;
    }

  // Destination-major: destination d's values start at d x n.
  CAudioParamValueArray values;
  // Destination-major layout: with n 6 and 2 destinations, destination 1 uses 6..11.
  values.resize(int32_t(n * mDestinationCount));
  for (int64_t k = 0; k < n; ++k) {
    const int32_t e = int32_t(first + k);
    double out[kMaxParams];
    const int32_t m = computeElement(sources, g, e, out);
    for (int32_t d = 0; d < mDestinationCount; ++d)
      values[int32_t(d * n + k)] = d < m ? out[d] : currentValue(*destinations[d].values, g, e);
  }

  for (int32_t d = 0; d < mDestinationCount; ++d) {
    CAudioParamValueSet copy = set;
    // Every other field of set, group, first and changer included, is kept.
    copy.count = int32_t(n);
    // The description's layout; a parameter never described has its storage's.
    copy.layout = destinations[d].info ? destinations[d].info->getLayout() : destinations[d].values->getLayout();
    copy.values = values.data() + d * n;
    destinations[d].param->setValues(copy, destinations[d].lock, context);
  }
}

int32_t CAudioParamFilter::computeElement(const CAudioParamFilterRecord*, int32_t, int32_t, double*)
{
  return 0;
}

double CAudioParamFilter::currentValue(const CAudioParamStorage& s, int32_t group, int32_t element)
{
  if (!s.isInitialised())
    return 0.0;
  if (group < s.getGroupCount() && s.getElementCount(group) > element)
    return s.getGroupValues(group)[element];
  const CArray<double>& base = s.getBaseValues();
  if (base.isEmpty())
    return 0.0;
  // E.g. base {0.2, 0.7}: element 1 gives 0.7 and element 5 gives 0.2.
  return element < base.count() ? base[element] : base[0];
}

double CAudioParamFilter::sourceValue(const CAudioParamFilterRecord& source, int32_t group)
{
  const CAudioParamStorage& s = *source.values;
  if (!s.isInitialised())
    return 1.0;
  // A negative, missing or empty group falls back to base value 0, or to 0.0 when there are no
  // base values.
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
  // The storage's layout is used even when a description exists, unlike apply, which prefers the
  // description's layout.
  out.layout = destination.values->getLayout();
  out.values = values;
  destination.param->setValues(out, destination.lock, context);
}

} // namespace zan
