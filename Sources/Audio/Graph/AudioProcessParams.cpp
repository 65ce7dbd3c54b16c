// Parameter binding of CAudioProcessBase: value holders and change masks of
// its slots, audio watches, remappings and parameter filters.

#include "Sources/Audio/Graph/AudioProcessBase.h"

#include "Sources/Audio/Graph/AudioProcessDefBase.h"
#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamAllocDef.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamDef.h"
#include "Sources/Audio/Params/AudioParamFilter.h"
#include "Sources/Audio/Params/AudioParamFilterDef.h"
#include "Sources/Audio/Params/AudioParamRemapDef.h"

namespace zan {

// Never given a layout; constant, so it needs no start-up or release.
const CAudioParamStorage gEmptyParamStorage;

// Nothing is bound, and value and mask stay as they were, when there is no definition or no
// allocation entry at index.
void CAudioProcessBase::bindParam(int32_t index, const CAudioParamStorage** value, uint32_t* mask,
                                  const CAudioParamInfo** info, CAudioParam** param)
{
  if (!mDef)
    return;
  if (const auto* entry = mDef->allocations().find(index))
    bindParamSlot(entry->value, value, mask, info, param);
}

void CAudioProcessBase::bindParamSlot(const CAudioParamAllocDef* entry, const CAudioParamStorage** value,
                                      uint32_t* mask, const CAudioParamInfo** info, CAudioParam** boundParam)
{
  // Cleared so that the caller sees null unless the parameter is bound through the collector.
  if (boundParam)
    *boundParam = nullptr;
  CAudioParamCollector* collector = mContext ? mContext->collector : nullptr;
  const CAudioParamDef* def = mDef ? mDef->findParamDef(entry->paramName()) : nullptr;
  // For example, a process "eq" with allocation parameter "gain" looks up "eq.gain".
  const CString name = mFullName + CString(".") + entry->paramName();
  // Remapped or global parameters get a watch on the collector's shared parameter. The watch
  // updates *value and sets *mask and mParamsChanged; -1 watches all groups or all elements.
  if (collector && (collector->isParamRemapped(name) || (def && def->getInfo().isGlobal()))) {
    CAudioParam* param = collector->findRemappedParam(name);
    mWatches.add(param->addAudioWatch(value, &mParamsChanged, mask, entry->useAllGroups() ? -1 : mGroup,
                                      entry->useAllElements() ? -1 : mElement));
    if (info)
      *info = param->getInfo();
    if (boundParam)
      *boundParam = param;
    return;
  }
  // Otherwise the slot reads the definition's defaults, or the empty storage when there is no
  // definition, and its mask is only recorded.
  mUnboundMasks.add(mask);
  *value = def ? &def->getInfo().getDefaults() : &gEmptyParamStorage;
  if (info)
    *info = def ? &def->getInfo() : nullptr;
}

void CAudioProcessBase::bindParamByName(const CString& name, const CAudioParamStorage** value, uint32_t* mask,
                                        bool allGroups, bool allElements)
{
  // Needs a context with a collector; the name is always bound through a watch.
  CAudioParam* param = mContext->collector->findRemappedParam(name);
  mWatches.add(param->addAudioWatch(value, &mParamsChanged, mask, allGroups ? -1 : mGroup, allElements ? -1 : mElement));
}

CError* CAudioProcessBase::attachParamFilter(CAudioParamFilterDef* def, const CString& suffix)
{
  CAudioParamFilter* filter = def->createFilter();
  // Filter parameter names are resolved against the full name, with the suffix appended when one
  // is given.
  const CString base = suffix.isEmpty() ? mFullName : mFullName + suffix;
  CStringArray sources;
  CStringArray destinations;
  for (int32_t i = 0; i < def->sourceNames().count(); ++i)
    sources.add(CAudioProcessDefBaseInit::resolveParamName(def->sourceNames()[i], base));
  for (int32_t i = 0; i < def->destinationNames().count(); ++i)
    destinations.add(CAudioProcessDefBaseInit::resolveParamName(def->destinationNames()[i], base));
  // On failure the filter is deleted and never attached.
  if (CError* e = filter->init(def, mContext->collector, sources, destinations)) {
    delete filter;
    return ZAN_ERROR_PASS(e, mFullName);
  }
  filter->attach();
  mFilters.add(filter);
  return nullptr;
}

void CAudioProcessBase::registerRemaps()
{
  for (CAudioParamRemapDef* remap : mDef->remappings())
    for (int32_t i = 0; i < remap->count(); ++i) {
      const CString from = CAudioProcessDefBaseInit::resolveParamName(remap->orig(i), mFullName);
      mContext->collector->addRemapUse(from, CAudioProcessDefBaseInit::resolveParamName(remap->target(i), mFullName));
      // Recorded so that releaseBinding removes exactly these remap uses.
      mRemapNames.add(from);
    }
}

// Undoes everything the bind calls set up: watches, remap uses, filters and the recorded masks.
void CAudioProcessBase::releaseBinding()
{
  for (CAudioParamWatch* w : mWatches)
    w->param->removeAudioWatch(w);
  mWatches.clear();
  for (int32_t i = 0; i < mRemapNames.count(); ++i)
    mContext->collector->removeRemapUse(mRemapNames[i]);
  mRemapNames.clear();
  for (CAudioParamFilter* filter : mFilters)
    delete filter;
  mFilters.clear();
  mUnboundMasks.clear();
}

double CAudioProcessBase::paramValue(const CAudioParamStorage* holder, int32_t group, int32_t element)
{
  // A null or uninitialised holder reads 0.0. Single-group or single-element layouts read index 0
  // whatever index is asked for.
  if (!holder || !holder->isInitialised())
    return 0.0;
  const CAudioParamLayout& layout = holder->getLayout();
  return CAudioParam::readValue(*holder, layout.singleGroup ? 0 : group, layout.singleElement ? 0 : element);
}

} // namespace zan
