#include "Sources/Audio/Interface/AudioVizCollector.h"

#include "Sources/Audio/Params/AudioEnv.h"
#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamDef.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Streams/OutputStream.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Other/Interface/AudioVizData.h"
#include "Sources/Platform/RecursiveMutex.h"

#include <new>

namespace zan {

namespace {

constexpr const char* kEnableDefName = "shared::audio.param-enable-viz";
constexpr const char* kEnableSuffix = "-enable";

} // namespace

CAudioVizCollector::CAudioVizCollector() : CUpdateNotifier("visualisation collector notifier mutex")
{
  for (int32_t& index : mSlotIndex)
    index = -1;
  for (int32_t& index : mNameParts.slots)
    index = -1;
  initRecursiveMutex(&mRequestMutex, "visualisation request mutex");
  initRecursiveMutex(&mExportNamesMutex, "visualisation export names mutex");
}

CAudioVizCollector::~CAudioVizCollector()
{
  retire();
  detachExport();
  destroyExportListeners();
  destroyRecord(mPendingEnables);
  mPendingEnables = nullptr;
  destroyOwnQueues(mOwnQueues);
  mOwnQueues = nullptr;
  destroyRecord(mSlotChanges);
  mSlotChanges = nullptr;
  mSlotListens.clear();
  mSources.clear();
  destroyMutex(&mRequestMutex);
  destroyMutex(&mExportNamesMutex);
}

CObject* CAudioVizCollector::createObject()
{
  return createInPool<CAudioVizCollector>();
}

CError* CAudioVizCollector::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = findObjectChecked(mEnableDef, kEnableDefName))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = findObjectByAttr(mEnv, "env", true))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = findObjectByAttr(mParams, "param-collector", true))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = setupExport())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CAudioVizCollector::detachListeners()
{
  detachExport();
  CObject::detachListeners();
}

// ---------------------------------------------------------------------------
// Sources and their counts

CAudioVizCollector::CSource* CAudioVizCollector::getSource(const CString& name)
{
  CUnfairLockGuard spin(mSourceSpin);
  auto* node = mSources.findOrAdd(name);
  if (!node->value.owner) {
    node->value.owner = this;
    node->value.name = &node->key;
  }
  return &node->value;
}

void CAudioVizCollector::changeEnables(CSource* source, int32_t change)
{
  CUnfairLockGuard spin(mEnv->lock);
  if (!mPendingEnables)
    mPendingEnables = new (CMemPool::allocateOrAbort(sizeof(CEnableChanges))) CEnableChanges();
  for (CEnableChange& entry : *mPendingEnables)
    if (entry.source == source) {
      entry.change += change;
      return;
    }
  mPendingEnables->add(CEnableChange{source, change});
}

void CAudioVizCollector::enableSource(CSource* source)
{
  changeEnables(source, 1);
}

void CAudioVizCollector::disableSource(CSource* source)
{
  changeEnables(source, -1);
}

CAudioVizCollector::CEnableChanges* CAudioVizCollector::takePendingEnables()
{
  CEnableChanges* taken = mPendingEnables;
  mPendingEnables = nullptr;
  return taken;
}

bool CAudioVizCollector::takeExportConfigChanged()
{
  const bool changed = mExportConfigChanged;
  mExportConfigChanged = false;
  return changed;
}

void CAudioVizCollector::destroyEnableChanges(CEnableChanges* changes)
{
  destroyRecord(changes);
}

void CAudioVizCollector::changeSourceCount(CSource* source, int32_t change, int32_t group)
{
  const int32_t old = source->count;
  const bool on = change > 0 && old == 0;
  const bool off = change != 0 && old + change == 0;
  auto add = [change](int32_t& count) { count = count + change < 0 ? 0 : count + change; };
  add(source->count);
  if (group >= 0 && group < kGroupCount) {
    add(source->slotCount);
    add(source->groupCounts[group]);
  }
  if (!on && !off)
    return;
  if (source->count == 0) {
    COwnQueue taken;
    {
      CUnfairLockGuard spin(mQueueSpin);
      auto* node = mOwnQueues ? mOwnQueues->find(source) : nullptr;
      if (node) {
        taken = node->value;
        mOwnQueues->remove(node);
      }
    }
    releaseChain(taken.head);
  }
  switchSource(source, on);
}

void CAudioVizCollector::switchSource(CSource* source, bool on)
{
  CString name(*source->name);
  name.append(kEnableSuffix);
  CAudioParam* param = mParams->findParam(name);
  CAudioParamLock lock(param, nullptr);
  if (!param->getInfo()) {
    CAudioParamChangeContext context;
    param->setInfo(&mEnableDef->getInfo(), &lock, &context);
  }
  param->setValue(CAudioParamValueSet::kWholeStorage, this, &lock, on ? 1.0 : 0.0);
}

void CAudioVizCollector::processBlock(const CEnableChanges* changes, bool exportConfigChanged)
{
  if (mSlotManager)
    exportStep(exportConfigChanged);
  if (!changes)
    return;
  for (const CEnableChange& entry : *changes)
    changeSourceCount(entry.source, entry.change, -1);
}

// ---------------------------------------------------------------------------
// Packets

void CAudioVizCollector::releaseChain(CAudioVizData* head)
{
  while (head) {
    CAudioVizData* next = head->releaseLink;
    head->releaseLink = nullptr;
    CAudioVizData::release(head);
    head = next;
  }
}

void CAudioVizCollector::destroyOwnQueues(COwnQueues* queues)
{
  if (!queues)
    return;
  for (auto& node : *queues)
    releaseChain(node.value.head);
  destroyRecord(queues);
}

void CAudioVizCollector::postData(CSource* source, CAudioVizData* packet)
{
  if (!packet)
    return;
  // The group counts have eight entries; a packet of another group has
  // nowhere to go.
  if (!source || packet->group >= uint32_t(kGroupCount)) {
    CAudioVizData::release(packet);
    return;
  }
  if (mSlotManager && handOff(source, packet))
    return;
  if (source->count == source->slotCount) {
    // No own listener (any slot listener got its packet above).
    CAudioVizData::release(packet);
    return;
  }
  packet->exportSlot = -1;
  packet->releaseLink = nullptr;
  CAudioVizData* dropped = nullptr;
  {
    CUnfairLockGuard spin(mQueueSpin);
    if (!mOwnQueues)
      mOwnQueues = new (CMemPool::allocateOrAbort(sizeof(COwnQueues))) COwnQueues();
    COwnQueue& queue = mOwnQueues->findOrAdd(source)->value;
    if (queue.count >= kMaxQueued) {
      dropped = queue.head;
      queue.head = dropped->releaseLink;
      if (!queue.head)
        queue.tail = nullptr;
      dropped->releaseLink = nullptr;
      --queue.count;
    }
    if (queue.tail)
      queue.tail->releaseLink = packet;
    else
      queue.head = packet;
    queue.tail = packet;
    ++queue.count;
  }
  CAudioVizData::release(dropped);
}

CError* CAudioVizCollector::writeSourcePackets(COutputStream& stream, const CSource& source, const COwnQueue& queue,
                                               CWriteSeqBuffer& scratch)
{
  if (CError* e = stream.writeValue(uint32_t(queue.count)))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = stream.writeString(*source.name))
    return ZAN_ERROR_PASS(e, getFullName());
  for (CAudioVizData* packet = queue.head; packet; packet = packet->releaseLink)
    if (CError* e = packet->writeRecord(stream, scratch))
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CAudioVizCollector::writeVizData(COutputStream& stream, double displayRate)
{
  double time = 0.0;
  {
    CUnfairLockGuard spin(mEnv->lock);
    time = mEnv->positionTime;
    mEnv->requestedVizRate = displayRate;
  }
  COwnQueues* taken = nullptr;
  {
    CUnfairLockGuard spin(mQueueSpin);
    taken = mOwnQueues;
    mOwnQueues = nullptr;
  }
  CWriteSeqBuffer scratch;
  CError* report = stream.writeValue(time);
  if (report)
    report = ZAN_ERROR_PASS(report, getFullName());
  if (!report && taken)
    for (auto& node : *taken) {
      report = writeSourcePackets(stream, *node.key, node.value, scratch);
      if (report) {
        report = ZAN_ERROR_PASS(report, getFullName());
        break;
      }
    }
  bool namesChanged = false;
  if (!report && mSlotManager)
    namesChanged = readExportSlots(stream, scratch);
  if (!report) {
    report = stream.writeValue(uint32_t(0));
    if (report)
      report = ZAN_ERROR_PASS(report, getFullName());
    else if (namesChanged)
      notify(nullptr);
  }
  destroyOwnQueues(taken);
  return report;
}

void CAudioVizCollector::clearData()
{
  COwnQueues* taken = nullptr;
  {
    CUnfairLockGuard spin(mQueueSpin);
    taken = mOwnQueues;
    mOwnQueues = nullptr;
  }
  clearExportSlots();
  destroyOwnQueues(taken);
}

} // namespace zan
