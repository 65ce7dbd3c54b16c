// Channel labels, the routing parameters of the main process, the label
// import and the channel counts the host's busses give.
//
// Lock order: the wrapper mutex, then the routing parameters' locks in the
// order of kRoutingOrder below. The label import copies the labels under
// the wrapper mutex and lets go of it before it locks its parameter, so it
// never holds the two the other way round.

#include "Sources/Audio/Wrapper/AudioWrapper.h"

#include "Sources/Audio/Interface/AudioInterfaceBase.h"
#include "Sources/Audio/Params/AudioEnv.h"
#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamChangeList.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Audio/Params/AudioParamUndoData.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Platform/HeldLocks.h"
#include "Sources/Platform/RecursiveMutex.h"
#include "Sources/Platform/UnfairLock.h"

#include <optional>

namespace zan {

namespace {

// in-channel-names, group-names, in-routing, grouping, out-routing,
// ms-pairs, sidechain, sidechain-mute.
constexpr int32_t kMaxRoutingParams = 8;
constexpr int32_t kGroupNameCount = 8;

// The parameter holds values of group 0 of the type the routing needs
// (numbers one value per element).
bool holdsRoutingValues(CAudioParam* param, uint32_t dataType)
{
  const CAudioParamInfo* info = param->getInfo();
  if (!info || info->getDataType() != dataType)
    return false;
  const CAudioParamStorage& values = param->getValues();
  if (!values.isInitialised() || values.getLayout().dataType != dataType || values.getGroupCount() < 1 ||
      values.getElementCount(0) < 1)
    return false;
  return dataType != kParamFloat || values.getLayout().elementSize == 1;
}

// Element i of group 0 from the values, else from the defaults; false when
// neither holds it.
bool routingElement(CAudioParam* param, int32_t i, double& value, const CAudioParamData*& items)
{
  for (const CAudioParamStorage* storage : {&param->getValues(), &param->getDefaults()}) {
    if (!storage->isInitialised() || storage->getGroupCount() < 1 || i >= storage->getElementCount(0))
      continue;
    value = storage->getGroupValues(0)[int64_t(i) * storage->getLayout().elementSize];
    items = &storage->getItems();
    return true;
  }
  return false;
}

int64_t routingNumber(CAudioParam* param, int32_t i, int64_t fallback)
{
  double value = 0.0;
  const CAudioParamData* items = nullptr;
  return routingElement(param, i, value, items) ? roundHalfAwayToInt64(value) : fallback;
}

CString routingText(CAudioParam* param, int32_t i)
{
  double value = 0.0;
  const CAudioParamData* items = nullptr;
  return routingElement(param, i, value, items) ? items->getString(paramItemId(value)) : CString();
}

bool isDefaultFirstGroupName(const CString& name)
{
  for (const char* known : {"1", "G1", "G-1", "MONO", "STEREO", "ALL CH", "MULTI"})
    if (name == known)
      return true;
  return false;
}

// k, "Gk" or "G-k".
bool isDefaultGroupName(const CString& name, int32_t k)
{
  const CString number = CString::fromInt(k);
  return name == number || name == CString("G") + number || name == CString("G-") + number;
}

// One value set of group 0 from element 0, the wrapper as changer.
void writeRoutingValues(CAudioParam* param, CAudioParamLock& lock, const void* changer, const double* values,
                        int32_t count, const CAudioParamData* items, CAudioParamChangeContext& context)
{
  CAudioParamValueSet set;
  set.group = 0;
  set.first = 0;
  set.count = count;
  set.changer = changer;
  set.layout = param->getInfo()->getLayout();
  set.values = values;
  set.items = items;
  param->setValues(set, &lock, &context);
}

// The labels as string items of a fresh collection, their ids in ids.
void makeLabelItems(const CStringArray& labels, CAudioParamData& items, CArray<double, 16>& ids)
{
  for (int32_t i = 0; i < labels.count(); ++i)
    ids.add(double(items.addString(labels[i])));
}

// out := value(0) .. value(n - 1).
template <class F>
void fillValues(CArray<double, 16>& out, int32_t n, F value)
{
  out.clear();
  for (int32_t i = 0; i < n; ++i)
    out.add(value(i));
}

} // namespace

void CAudioWrapper::updateRoutingInfo(CAudioParamUndoData* undoData, CAudioParamChangeList* batch)
{
  CMutexGuard guard(&mutex);
  updateRoutingLabels(false, undoData, batch);
}

void CAudioWrapper::updateRoutingLabelsTry()
{
  // Another thread holds the mutex for a whole parameter write: the audio
  // thread does not wait, it only leaves the routing dirty for the next
  // state application.
  if (pthread_mutex_trylock(&mutex) != 0) {
    routingDirty = true;
    return;
  }
  CHeldLocks::taken();
  updateRoutingLabels(true, nullptr, nullptr);
  pthread_mutex_unlock(&mutex);
  CHeldLocks::released();
}

void CAudioWrapper::storeChannelCounts(uint32_t inputs, uint32_t outputs, uint32_t sidechain)
{
  if (!audioEnv)
    return;
  CUnfairLockGuard spin(audioEnv->lock);
  inputChannelCount = inputs;
  outputChannelCount = outputs;
  sidechainChannelCount = sidechain;
  layoutChanged = true;
}

void CAudioWrapper::updateRoutingLabels(bool force, CAudioParamUndoData* undoData, CAudioParamChangeList* batch)
{
  if (force)
    routingDirty = true;
  else if (!routingDirty)
    return;
  if (!useRouting)
    return;

  struct CRoutingParam
  {
    CAudioParam* param;
    uint32_t dataType;
  };
  CRoutingParam order[kMaxRoutingParams];
  int32_t used = 0;
  order[used++] = {inChannelNamesParam, kParamString};
  order[used++] = {groupNamesParam, kParamString};
  order[used++] = {inRoutingParam, kParamFloat};
  order[used++] = {groupingParam, kParamFloat};
  order[used++] = {outRoutingParam, kParamFloat};
  if (useMidSide)
    order[used++] = {msPairsParam, kParamFloat};
  if (useSidechain) {
    order[used++] = {sidechainParam, kParamFloat};
    order[used++] = {sidechainMuteParam, kParamFloat};
  }
  // Destroyed in reverse, so the locks are released in the opposite order
  // on every way out.
  std::optional<CAudioParamLock> locks[kMaxRoutingParams];
  for (int32_t k = 0; k < used; ++k) {
    if (!order[k].param)
      return;
    locks[k].emplace(order[k].param, nullptr);
    if (!holdsRoutingValues(order[k].param, order[k].dataType))
      return;
  }

  // Only a default layout is re-fitted: every test that fails leaves the
  // user's own routing alone.
  const int32_t n = int32_t(internalChannelCount);
  if (useMidSide)
    for (int32_t i = 0; i < n; ++i)
      if (routingNumber(msPairsParam, i, -1) != 0)
        return;
  if (!isDefaultFirstGroupName(routingText(groupNamesParam, 0)))
    return;
  for (int32_t k = 2; k <= kGroupNameCount; ++k)
    if (!isDefaultGroupName(routingText(groupNamesParam, k - 1), k))
      return;

  int32_t first = -1;
  int32_t last = -1;
  int32_t runCount = 0;
  if (useSidechain) {
    for (int32_t i = 0; i < n; ++i) {
      if (routingNumber(sidechainMuteParam, i, 0) == 0)
        continue;
      if (first < 0)
        first = i;
      else if (i != last + 1)
        return;
      last = i;
      ++runCount;
    }
    if (runCount == 0) {
      for (int32_t i = 0; i < n; ++i)
        if (routingNumber(sidechainParam, i, -1) != i)
          return;
    } else if (!labelsKnown) {
      return;
    }
  }
  auto inSidechainRun = [&](int32_t i) { return runCount > 0 && i >= first && i <= last; };

  int32_t m = n;
  for (int32_t i = 0; i < n; ++i)
    if (routingNumber(inRoutingParam, i, 0) == 0) {
      m = i;
      break;
    }
  for (int32_t i = 0; i < n; ++i) {
    const int64_t in = routingNumber(inRoutingParam, i, 0);
    if (in != (i < m ? i + 1 : 0))
      return;
    const int64_t out = routingNumber(outRoutingParam, i, 0);
    if (out != in && !(inSidechainRun(i) && out == 0))
      return;
    if (routingNumber(groupingParam, i, -1) != (i < m ? 0 : i / 2))
      return;
  }
  if (runCount > 0) {
    if (first != m - runCount)
      return;
    for (int32_t i = 0; i < n && i <= last; ++i) {
      int64_t expected = i;
      if (i < first)
        expected = runCount == 1 ? first : (i < runCount ? first + i : i);
      if (routingNumber(sidechainParam, i, -1) != expected)
        return;
    }
  }

  const int32_t inputs = inputChannelLabels.count();
  if (inputs == 0)
    return;
  const int32_t total = inputs + sidechainChannelLabels.count();
  CAudioParamChangeContext context;
  context.undoData = undoData;
  context.batch = batch;

  CStringArray labels(inputChannelLabels);
  for (int32_t i = 0; i < sidechainChannelLabels.count(); ++i)
    labels.add(sidechainChannelLabels[i]);
  CAudioParamData labelItems;
  CArray<double, 16> labelIds;
  makeLabelItems(labels, labelItems, labelIds);
  writeRoutingValues(inChannelNamesParam, *locks[0], this, labelIds.data(), total, &labelItems, context);

  CStringArray groupNames;
  groupNames.add(inputs == 1 ? "MONO" : (inputs == 2 ? "STEREO" : "MULTI"));
  for (int32_t k = 2; k <= kGroupNameCount; ++k)
    groupNames.add(CString("G-") + CString::fromInt(k));
  CAudioParamData groupItems;
  CArray<double, 16> groupIds;
  makeLabelItems(groupNames, groupItems, groupIds);
  writeRoutingValues(groupNamesParam, *locks[1], this, groupIds.data(), kGroupNameCount, &groupItems, context);

  CArray<double, 16> values;
  fillValues(values, n, [&](int32_t i) { return i < total ? double(i + 1) : 0.0; });
  writeRoutingValues(inRoutingParam, *locks[2], this, values.data(), n, nullptr, context);

  // The side-chain channels follow the inputs, as far as N reaches.
  int32_t scFirst = 0;
  int32_t scEnd = 0;
  if (useSidechain) {
    const bool withSidechain = labelsKnown && sidechainChannelLabels.count() > 0 && inputs < n;
    const int32_t r = total < n ? total : n;
    if (withSidechain) {
      scFirst = inputs;
      scEnd = r;
    }
    const int32_t c = scEnd - scFirst;
    CArray<double, 16> sources;
    fillValues(sources, n, [&](int32_t i) {
      if (!withSidechain || (i >= inputs && i < r))
        return double(i);
      if (i < inputs)
        return double(c == 1 ? inputs : (i < c ? inputs + i : i));
      return 0.0;
    });
    CArray<double, 16> mutes;
    fillValues(mutes, n, [&](int32_t i) { return i >= scFirst && i < scEnd ? 1.0 : 0.0; });
    const int32_t k = useMidSide ? 6 : 5;
    writeRoutingValues(sidechainParam, *locks[k], this, sources.data(), n, nullptr, context);
    writeRoutingValues(sidechainMuteParam, *locks[k + 1], this, mutes.data(), n, nullptr, context);
  }

  fillValues(values, n, [&](int32_t i) { return i < total && !(i >= scFirst && i < scEnd) ? double(i + 1) : 0.0; });
  writeRoutingValues(outRoutingParam, *locks[4], this, values.data(), n, nullptr, context);
  fillValues(values, n, [&](int32_t i) { return i < total ? 0.0 : double(i / 2); });
  writeRoutingValues(groupingParam, *locks[3], this, values.data(), n, nullptr, context);
}

void CAudioWrapper::importChannelLabels()
{
  if (!processContext.collector)
    return;
  CStringArray labels;
  {
    CMutexGuard guard(&mutex);
    labels = inputChannelLabels;
    for (int32_t i = 0; i < sidechainChannelLabels.count(); ++i)
      labels.add(sidechainChannelLabels[i]);
  }
  CAudioParam* param = processContext.collector->findParam(CString("plugin.modMain.io-params.in-channel-names"));
  CAudioParamUndoData* undoData = nullptr;
  {
    CAudioParamLock lock(param, nullptr);
    const CAudioParamInfo* info = param->getInfo();
    if (!info || info->getDataType() != kParamString)
      return;
    const int32_t total = labels.count();
    if (total == 0)
      return;
    bool equal = true;
    for (int32_t i = 0; i < total && equal; ++i)
      equal = routingText(param, i) == labels[i];
    if (equal)
      return;
    // Sized by the labels: N = 16 with a side-chain gives more than 16.
    CAudioParamData items;
    CArray<double, 16> ids;
    makeLabelItems(labels, items, ids);
    undoData = CAudioParamUndoData::create(CString("Channel label import"), false, -1);
    CAudioParamChangeContext context;
    context.undoData = undoData;
    writeRoutingValues(param, lock, this, ids.data(), total, &items, context);
  }
  if (interfaceBase)
    interfaceBase->submitUndoData(undoData);
  else
    CAudioParamUndoData::destroy(undoData);
}

} // namespace zan
