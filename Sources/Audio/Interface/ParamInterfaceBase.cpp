/*
 * Handles a parameter interface's client messages. Named events read their arguments from
 * msgReader in wire order and act on undo items, parameter subscriptions and preset registries.
 * Replies are built in a CWriteSeqBuffer and sent through the base connector to the client in a
 * listen id's top 16 bits. Parameter changes go out at once as update-param or update-param-info.
 * Changes made on the audio thread are only marked there; sendAudioThreadChanges copies those
 * values under the parameter lock and sends them after releasing it. The undo mutex guards the
 * undo items and both listener maps. Parameter locks are taken after it, and registry names are
 * read outside it.
 */
#include "Sources/Audio/Interface/ParamInterfaceBase.h"

#include "Sources/Audio/Interface/MessageHandler.h"
#include "Sources/Audio/Params/AudioEnv.h"
#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Audio/Params/AudioParamRegistry.h"
#include "Sources/Audio/Params/AudioPreset.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Other/Interface/ParamInterfaceConnector.h"
#include "Sources/Platform/RecursiveMutex.h"

namespace zan {

namespace {

CString idText(uint32_t id)
{
  // Used only to put a listen id into an error message.
  return CString::fromInt64(int64_t(id));
}


} // namespace

// Senders never fail: a write failure is printed and the message goes out
// as far as it was written.
void CParamInterfaceBase::printed(CError* e)
{
  // Null is the usual case and prints nothing.
  if (e) {
    CError::print(e);
    CError::destroy(e);
  }
}

void CParamInterfaceBase::writeU32(CWriteSeqBuffer& out, uint32_t value)
{
  printed(out.writeValue(value));
}

// The recursive message mutex made here is destroyed in the destructor.
CParamInterfaceBase::CParamInterfaceBase() : msgReader(nullptr, 0)
{
  initRecursiveMutex(&msgMutex, "parameter interface base message mutex");
}

CParamInterfaceBase::~CParamInterfaceBase()
{
  // Both listener maps are emptied before the mutex and the undo items go. Removing a listener
  // also unlinks it.
  registryListeners.clear();
  paramListeners.clear();
  destroyMutex(&msgMutex);
  destroyUndoData();
}

// Each event name runs its handler through runMessageHandler, which adds a location line to a
// failing handler's report.
void CParamInterfaceBase::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  using B = CParamInterfaceBase;
  CEventMap& events = record->events;
  events.bindPlain("create-undo-data", &runMessageHandler<B, &B::onCreateUndoData>);
  events.bindPlain("remove-undo-data", &runMessageHandler<B, &B::onRemoveUndoData>);
  events.bindPlain("submit-undo-data", &runMessageHandler<B, &B::onSubmitUndoData>);
  events.bindPlain("request-undo-history", &runMessageHandler<B, &B::onRequestUndoHistory>);
  events.bindPlain("set-undo-history-pos", &runMessageHandler<B, &B::onSetUndoHistoryPos>);
  events.bindPlain("listen-param", &runMessageHandler<B, &B::onListenParam>);
  events.bindPlain("unlisten-param", &runMessageHandler<B, &B::onUnlistenParam>);
  events.bindPlain("change-param", &runMessageHandler<B, &B::onChangeParam>);
  events.bindPlain("reset-param", &runMessageHandler<B, &B::onResetParam>);
  events.bindPlain("listen-registry", &runMessageHandler<B, &B::onListenRegistry>);
  events.bindPlain("unlisten-registry", &runMessageHandler<B, &B::onUnlistenRegistry>);
  events.bindPlain("set-current-program", &runMessageHandler<B, &B::onSetCurrentProgram>);
  events.bindPlain("rename-preset", &runMessageHandler<B, &B::onRenamePreset>);
  events.bindPlain("activate-factory-preset", &runMessageHandler<B, &B::onActivateFactoryPreset>);
  events.bindPlain("activate-preset", &runMessageHandler<B, &B::onActivatePreset>);
  events.bindPlain("request-preset", &runMessageHandler<B, &B::onRequestPreset>);
  events.bindPlain("request-bank", &runMessageHandler<B, &B::onRequestBank>);
  events.bindPlain("set-default-preset", &runMessageHandler<B, &B::onSetDefaultPreset>);
  events.bindPlain("activate-default-preset", &runMessageHandler<B, &B::onActivateDefaultPreset>);
  events.bindPlain("exchange-shadow-preset", &runMessageHandler<B, &B::onExchangeShadowPreset>);
  events.bindPlain("update-shadow-preset", &runMessageHandler<B, &B::onUpdateShadowPreset>);
}

CError* CParamInterfaceBase::init()
{
  if (CError* e = CAudioParamUndo::init())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = findObjectByAttr(baseConnector, "base-connector", true))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = findObjectByAttr(paramCollector, "param-collector", true))
    return ZAN_ERROR_PASS(e, getFullName());
  // The connector gets this object only once both required objects have been found.
  setCollector(paramCollector);
  baseConnector->setBase(this);
  return nullptr;
}

void CParamInterfaceBase::detachListeners()
{
  {
    // Listeners are detached under the undo mutex that guards both maps. The connector's link is
    // cut before the base class detaches.
    CMutexGuard guard(getUndoMutex());
    for (auto& node : paramListeners)
      node.value->detach();
    for (auto& node : registryListeners)
      node.value->detach();
  }
  if (baseConnector)
    baseConnector->setBase(nullptr);
  CObject::detachListeners();
}

void CParamInterfaceBase::destroyUndoData()
{
  // Holds no lock. The destructor calls it.
  for (auto& node : undoData)
    CAudioParamUndoData::destroy(node.value);
  undoData.clear();
}

uint32_t CParamInterfaceBase::countOpenUndoData()
{
  // The counts are read under the undo mutex that guards the maps.
  CMutexGuard guard(getUndoMutex());
  return undoData.count();
}

uint32_t CParamInterfaceBase::countParamListeners()
{
  CMutexGuard guard(getUndoMutex());
  return paramListeners.count();
}

uint32_t CParamInterfaceBase::countRegistryListeners()
{
  CMutexGuard guard(getUndoMutex());
  return registryListeners.count();
}

// Sending ---------------------------------------------------------------------------

void CParamInterfaceBase::sendToClient(uint32_t clientId, CWriteSeqBuffer& message)
{
  // The message is copied into a byte block. Without a connector it is dropped.
  CByteBuffer block;
  message.getData(block);
  if (baseConnector)
    baseConnector->sendBaseData(clientId, block);
}

void CParamInterfaceBase::onUndoHistoryChanged()
{
  sendUndoHistory(kNone);
}

void CParamInterfaceBase::sendUndoHistory(uint32_t clientId)
{
  CStringArray labels;
  int32_t position = 0;
  getHistory(labels, position);
  CWriteSeqBuffer out;
  // The layout is the name, the position, the label count, and then each label.
  printed(out.writeString("update-undo-history"));
  writeU32(out, uint32_t(position));
  writeU32(out, uint32_t(labels.count()));
  for (int32_t i = 0; i < labels.count(); ++i)
    printed(out.writeString(labels[i]));
  sendToClient(clientId, out);
}

bool CParamInterfaceBase::sendParamInfo(uint32_t listenId, const CAudioParamInfo* info,
                                        const CAudioParamValueSet* values, CParamListener* drained)
{
  // The layout is the name, the listen id, then a flag followed by the info, then a flag followed
  // by the values. A missing part is sent as flag 0 alone.
  CWriteSeqBuffer out;
  printed(out.writeString("update-param-info"));
  writeU32(out, listenId);
  writeU32(out, info ? 1 : 0);
  if (info)
    printed(info->save(out));
  writeU32(out, values ? 1 : 0);
  if (values)
    printed(CAudioParamStorage::saveValueSet(*values, out));
  // It carries every group's base values: any change sent since the
  // drain's copy is newer than some of them.
  return sendParamMessage(listenId, out, drained, ~uint64_t(0));
}

bool CParamInterfaceBase::sendParamValues(uint32_t listenId, const CAudioParamValueSet& values,
                                          CParamListener* drained)
{
  CWriteSeqBuffer out;
  printed(out.writeString("update-param"));
  writeU32(out, listenId);
  printed(CAudioParamStorage::saveValueSet(values, out));
  // The mask holds the group's bit and the every-group bit. A drained copy is refused if a change
  // to the same group, or to the whole storage, was sent after the copy.
  return sendParamMessage(listenId, out, drained,
                          CParamListener::groupBit(values.group) |
                              CParamListener::groupBit(CAudioParamValueSet::kWholeStorage));
}

bool CParamInterfaceBase::sendParamMessage(uint32_t listenId, CWriteSeqBuffer& message, CParamListener* drained,
                                           uint64_t mask)
{
  // Without a drain, the message always goes out and the result is true. For example, listen id
  // 0x00030007 goes to client 3.
  if (!drained) {
    sendToClient(listenId >> 16, message);
    return true;
  }
  CByteBuffer block;
  message.getData(block);
  // Otherwise the connector weighs the listener's sentGroups against the mask. A false result
  // means the message was refused and the caller must send that group again later.
  return !baseConnector || baseConnector->sendBaseDataUnless(listenId >> 16, block, drained->sentGroups, mask);
}

void CParamInterfaceBase::sendRegistryNames(uint32_t listenId, uint8_t mode)
{
  CAudioParamRegistry* registry = nullptr;
  // A failed lookup is dropped, not reported.
  if (CError* e = getRegistry(listenId, registry)) {
    CError::destroy(e); // a subscription without registry has nothing to tell
    return;
  }
  writeRegistryNames(listenId, mode, registry);
}

void CParamInterfaceBase::writeRegistryNames(uint32_t listenId, uint8_t mode, CAudioParamRegistry* registry)
{
  // Mode 0 is sent for every registry, and any other mode only for a master registry. The layout
  // is the name, the listen id, the mode, the registry id, the current index, the name count, and
  // the names.
  if (mode != 0 && !registry->isMaster())
    return;
  CStringArray names;
  const int32_t index = registry->getPresetNames(mode != 0, names);
  CWriteSeqBuffer out;
  printed(out.writeString("update-registry"));
  writeU32(out, listenId);
  writeU32(out, mode);
  printed(out.writeString(registry->getId()));
  writeU32(out, uint32_t(index));
  writeU32(out, uint32_t(names.count()));
  for (int32_t i = 0; i < names.count(); ++i)
    printed(out.writeString(names[i]));
  sendToClient(listenId >> 16, out);
}

// Groups below kLaterGroupsBit get their own bit, and all later groups share one. For example,
// group 2 gives bit 2. A change to any shared group marks all of them for the drain.
uint64_t CParamInterfaceBase::CParamListener::groupBit(uint32_t group)
{
  const int bit = group == CAudioParamValueSet::kWholeStorage ? kEveryGroupBit
                  : group < uint32_t(kLaterGroupsBit)          ? int(group)
                                                               : kLaterGroupsBit;
  return uint64_t(1) << bit;
}

void CParamInterfaceBase::CParamListener::onUpdate(const CUpdate* update)
{
  const auto* change = static_cast<const CAudioParamUpdate*>(update);
  const uint64_t bit = groupBit(change->valueSet->group);
  // On the audio thread only the bit is recorded. The release store lets sendAudioThreadChanges
  // see it.
  if (CAudioThreadScope::active()) {
    audioGroups.fetch_or(bit, std::memory_order_relaxed);
    owner->audioChangesPending.store(true, std::memory_order_release);
    return;
  }
  // Before the message is queued: a drain's older copy, checked under the
  // queue's lock, then never goes out after it.
  sentGroups.fetch_or(bit, std::memory_order_relaxed);
  if (change->valueSet->group == CAudioParamValueSet::kWholeStorage)
    owner->sendParamInfo(listenId, param->getInfo(), change->valueSet);
  else
    owner->sendParamValues(listenId, *change->valueSet);
}

void CParamInterfaceBase::sendAudioThreadChanges()
{
  // The flag is cleared before the drain, so a change marked during the drain sets it again.
  if (!audioChangesPending.exchange(false, std::memory_order_acq_rel))
    return;
  CMutexGuard guard(getUndoMutex());
  for (auto& node : paramListeners) {
    CParamListener* listener = node.value.get();
    if (const uint64_t groups = listener->audioGroups.exchange(0, std::memory_order_acq_rel))
      sendCurrentGroups(listener, groups);
  }
}

// After a whole-storage change the client gets the parameter as a new
// subscription does. The audio thread takes the parameter's lock for every
// automation point, so only the copy is made under it; the messages (their
// memory and the client queue's lock) come after. A change made on another
// thread in that gap queues its message at once: the copy's message of
// that group is then refused and the group goes out with the next drain.
void CParamInterfaceBase::sendCurrentGroups(CParamListener* listener, uint64_t groups)
{
  // A whole-storage bit copies the entire storage. Otherwise only the marked groups are copied,
  // and a storage that has not been initialised gives no groups.
  const bool whole = ((groups >> CParamListener::kEveryGroupBit) & 1) != 0;
  auto marked = [groups](int32_t g) {
    return ((groups >> (g < CParamListener::kLaterGroupsBit ? g : CParamListener::kLaterGroupsBit)) & 1) != 0;
  };
  const CAudioParamInfo* info = nullptr;
  CAudioParamStorage copy;
  int32_t groupCount = 0;
  {
    CAudioParamLock lock(listener->param, nullptr);
    // Changes sent before this were made before the copy.
    listener->sentGroups.store(0, std::memory_order_relaxed);
    info = listener->param->getInfo(); // a definition's: it outlives the lock
    const CAudioParamStorage& values = listener->param->getValues();
    if (whole) {
      copy.copyFrom(values);
    } else if (values.isInitialised()) {
      groupCount = values.getGroupCount();
      copy.setLayout(values.getLayout());
      for (int32_t g = groupCount - 1; g >= 0; --g)
        if (marked(g))
          copy.applyValues(values.groupSet(g));
    }
  }
  // Groups whose message was refused are marked again and the flag is set, so the next drain sends
  // them anew.
  uint64_t unsent = 0;
  if (whole) {
    unsent = sendWholeParam(listener->listenId, info, copy, listener);
  } else {
    for (int32_t g = 0; g < groupCount; ++g)
      if (marked(g) && !sendParamValues(listener->listenId, copy.groupSet(g), listener))
        unsent |= CParamListener::groupBit(uint32_t(g));
  }
  if (unsent) {
    listener->audioGroups.fetch_or(unsent, std::memory_order_relaxed);
    audioChangesPending.store(true, std::memory_order_release);
  }
}

uint64_t CParamInterfaceBase::sendWholeParam(uint32_t listenId, const CAudioParamInfo* info,
                                             const CAudioParamStorage& values, CParamListener* drained)
{
  // Sends the info with the base values first, then each group's values. The result holds the bits
  // of whatever was not sent.
  const uint64_t everyGroup = CParamListener::groupBit(CAudioParamValueSet::kWholeStorage);
  if (!info)
    return sendParamInfo(listenId, nullptr, nullptr, drained) ? 0 : everyGroup;
  const CArray<double>& baseValues = values.getBaseValues();
  CAudioParamValueSet set;
  set.changer = this;
  set.layout = values.getLayout();
  set.items = &values.getItems();
  set.truncate = true;
  set.group = CAudioParamValueSet::kWholeStorage;
  // The count is in elements. For example, 12 base values with elementSize 3 give 3. An
  // elementSize of 0 gives 0.
  set.count = set.layout.elementSize > 0 ? baseValues.count() / set.layout.elementSize : 0;
  set.values = baseValues.data();
  if (!sendParamInfo(listenId, info, &set, drained))
    return everyGroup;
  uint64_t unsent = 0;
  const int32_t groups = values.isInitialised() ? values.getGroupCount() : 0;
  for (int32_t g = 0; g < groups; ++g)
    if (!sendParamValues(listenId, values.groupSet(g), drained))
      unsent |= CParamListener::groupBit(uint32_t(g));
  return unsent;
}

void CParamInterfaceBase::CRegistryListener::onUpdate(const CUpdate*)
{
  // Not through getRegistry: this runs under the registry's notifier lock,
  // which the undo mutex's holders take after it.
  owner->writeRegistryNames(listenId, 0, registry);
}

// Undo items --------------------------------------------------------------------------

CAudioParamUndoData* CParamInterfaceBase::findUndoData(uint32_t undoId)
{
  // Gives null for an unknown id, including kNone, which onCreateUndoData never stores.
  auto* node = undoData.find(undoId);
  return node ? node->value : nullptr;
}

// These hooks do nothing here. onChangeParam calls the first when a gesture begins, and
// endUndoEdits calls the second when the gesture ends.
void CParamInterfaceBase::beginParamEdit(CAudioParam*, uint32_t, uint32_t) {}

void CParamInterfaceBase::endParamEdit(CAudioParam*, uint32_t, uint32_t) {}

void CParamInterfaceBase::endUndoEdits(CAudioParamUndoData* item)
{
  // The two 32-bit halves of each mark's key are passed as the two numbers.
  for (const auto& param : item->getParams())
    for (const auto& mark : param.value->editMarks)
      endParamEdit(mark.value, uint32_t(mark.key), uint32_t(mark.key >> 32));
}

CError* CParamInterfaceBase::onCreateUndoData()
{
  uint32_t undoId = 0, merge = 0, mergeId = 0;
  CString label;
  if (CError* e = msgReader.readValue(undoId))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readString(label))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readValue(merge))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readValue(mergeId))
    return ZAN_ERROR_PASS(e, getFullName());
  // The message reads the id, the label, the merge flag and the merge id. An item with the same id
  // replaces the old one.
  if (undoId == kNone)
    return nullptr; // stands for "no item": nothing may be stored under it
  CMutexGuard guard(getUndoMutex());
  auto* node = undoData.findOrAdd(undoId);
  if (node->value) {
    // The replaced item's gestures would otherwise stay open at the host.
    endUndoEdits(node->value);
    CAudioParamUndoData::destroy(node->value);
  }
  node->value = CAudioParamUndoData::create(label, merge != 0, int32_t(mergeId));
  return nullptr;
}

CError* CParamInterfaceBase::onRemoveUndoData()
{
  uint32_t undoId = 0;
  if (CError* e = msgReader.readValue(undoId))
    return ZAN_ERROR_PASS(e, getFullName());
  CMutexGuard guard(getUndoMutex());
  auto* node = undoData.find(undoId);
  if (!node)
    return nullptr;
  // The item leaves the map before its gestures end and it is destroyed. An unknown id is ignored.
  CAudioParamUndoData* item = node->value;
  undoData.remove(node);
  endUndoEdits(item);
  CAudioParamUndoData::destroy(item);
  return nullptr;
}

CError* CParamInterfaceBase::onSubmitUndoData()
{
  uint32_t undoId = 0;
  CString label;
  if (CError* e = msgReader.readValue(undoId))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readString(label))
    return ZAN_ERROR_PASS(e, getFullName());
  CMutexGuard guard(getUndoMutex());
  auto* node = undoData.find(undoId);
  if (!node)
    return nullptr;
  // The item is taken out of the map and its gestures are ended. It gets the new label only if one
  // came, and is then handed to submitUndoData, not destroyed here.
  CAudioParamUndoData* item = node->value;
  undoData.remove(node);
  endUndoEdits(item);
  if (!label.isEmpty())
    item->setLabel(label);
  submitUndoData(item);
  return nullptr;
}

CError* CParamInterfaceBase::onRequestUndoHistory()
{
  uint32_t clientId = 0;
  if (CError* e = msgReader.readValue(clientId))
    return ZAN_ERROR_PASS(e, getFullName());
  sendUndoHistory(clientId);
  return nullptr;
}

CError* CParamInterfaceBase::onSetUndoHistoryPos()
{
  uint32_t position = 0;
  if (CError* e = msgReader.readValue(position))
    return ZAN_ERROR_PASS(e, getFullName());
  // The position comes as a uint32 and is passed on as int32.
  setHistoryPos(int32_t(position), true);
  return nullptr;
}

// Parameters ------------------------------------------------------------------------

CError* CParamInterfaceBase::onListenParam()
{
  CString name;
  uint32_t listenId = 0;
  if (CError* e = msgReader.readString(name))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readValue(listenId))
    return ZAN_ERROR_PASS(e, getFullName());
  CMutexGuard guard(getUndoMutex());
  // A listen id already in use is ignored, and the first subscription stays.
  if (paramListeners.find(listenId))
    return nullptr;
  CAudioParam* param = paramCollector->findParam(name);
  CParamListener* listener = paramListeners.findOrAdd(listenId)->value.create(this, param, listenId);
  // Under the parameter lock no change slips between the link and the
  // answer, so the client's first values are the ones later changes follow.
  CAudioParamLock lock(param, nullptr);
  // The link is made and the whole parameter sent while the lock is held.
  listener->setNotifier(paramCollector, uint64_t(uintptr_t(param)));
  sendWholeParam(listenId, param->getInfo(), param->getValues());
  return nullptr;
}

CError* CParamInterfaceBase::onUnlistenParam()
{
  uint32_t listenId = 0;
  if (CError* e = msgReader.readValue(listenId))
    return ZAN_ERROR_PASS(e, getFullName());
  CMutexGuard guard(getUndoMutex());
  paramListeners.removeKey(listenId); // the listener unlinks as it goes
  return nullptr;
}

CError* CParamInterfaceBase::onChangeParam()
{
  uint32_t listenId = 0, undoId = 0;
  CAudioParamValueHolder holder;
  CAudioParamValueSet set;
  if (CError* e = msgReader.readValue(listenId))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readValue(undoId))
    return ZAN_ERROR_PASS(e, getFullName());
  // The value set is loaded with this object as its changer.
  if (CError* e = CAudioParamStorage::loadValueSet(holder, msgReader, set, this))
    return ZAN_ERROR_PASS(e, getFullName());
  CMutexGuard guard(getUndoMutex());
  auto* node = paramListeners.find(listenId);
  // Unknown listen ids and sets whose layout does not match are dropped without an error.
  if (!node)
    return nullptr;
  CAudioParam* param = node->value->param;
  CAudioParamLock lock(param, nullptr);
  const CAudioParamInfo* info = param->getInfo();
  if (!info || set.layout != info->getLayout())
    return nullptr;
  CAudioParamUndoData* item = findUndoData(undoId);
  if (item) {
    // Marks keep element and group whole, so the gesture that ends is the
    // one that began, whatever the group (9999 included).
    CAudioParamEditMarks& marks = item->findOrAddParam(param->getName())->editMarks;
    // Each element in the set gets one mark, and a gesture begins only for a new mark. For
    // example, first 4, count 2 and group 1 give marks for elements 4 and 5 in group 1.
    for (int32_t i = 0; i < set.count; ++i) {
      const uint32_t element = set.first + uint32_t(i);
      auto* mark = marks.findOrAdd(CAudioParamUndoData::editMarkKey(int32_t(element), int32_t(set.group)));
      if (!mark->value) {
        mark->value = param;
        beginParamEdit(param, set.group, element);
      }
    }
  }
  param->markPresetNameUser(&lock, int32_t(set.group), item);
  CAudioParamChangeContext context;
  context.undoData = item;
  // The undo item goes in the context, so the change can be recorded in it, or with no item when
  // undoId is unknown.
  param->setValues(set, &lock, &context);
  return nullptr;
}

CError* CParamInterfaceBase::onResetParam()
{
  uint32_t listenId = 0, group = 0, element = 0, undoId = 0, flag = 0;
  if (CError* e = msgReader.readValue(listenId))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readValue(group))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readValue(element))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readValue(undoId))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readValue(flag))
    return ZAN_ERROR_PASS(e, getFullName());
  CMutexGuard guard(getUndoMutex());
  auto* node = paramListeners.find(listenId);
  if (!node)
    return nullptr;
  CAudioParam* param = node->value->param;
  CAudioParamLock lock(param, nullptr);
  const CAudioParamInfo* info = param->getInfo();
  if (!info)
    return nullptr;
  // Resetting one element grows its group up to it: the bounds a value set
  // read from a message keeps, so no message sizes memory beyond them.
  const uint64_t elementSize = uint64_t(info->getLayout().elementSize);
  // The group must be kNone or below kWholeStorage. For example, with elementSize 2, element e
  // passes only while e * 2 stays within kMaxGapValues.
  if ((group != kNone && group >= CAudioParamValueSet::kWholeStorage) ||
      (element != kNone && uint64_t(element) * elementSize > CAudioParamValueSet::kMaxGapValues))
    return nullptr;
  CAudioParamChangeContext context;
  context.undoData = findUndoData(undoId);
  param->reset(int32_t(group), int32_t(element), &lock, &context, flag != 0);
  return nullptr;
}

// Registries ----------------------------------------------------------------------------

CError* CParamInterfaceBase::getRegistry(uint32_t listenId, CAudioParamRegistry*& registry)
{
  registry = nullptr;
  // A missing entry and an entry without a registry each give their own error.
  CMutexGuard guard(getUndoMutex());
  auto* node = registryListeners.find(listenId);
  if (!node)
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CParamInterfaceBase_getRegistry_NoParamRegistry No param registry object '%1' found.",
                         idText(listenId));
  if (!node->value->registry)
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CParamInterfaceBase_getRegistry_ParamRegistryNULL Param registry object '%1' is NULL.",
                         idText(listenId));
  registry = node->value->registry;
  return nullptr;
}

CError* CParamInterfaceBase::readRegistry(CAudioParamRegistry*& registry, uint32_t* listenId)
{
  registry = nullptr;
  uint32_t id = 0;
  if (CError* e = msgReader.readValue(id))
    return ZAN_ERROR_PASS(e, getFullName());
  // The id is given back even when the registry lookup then fails.
  if (listenId)
    *listenId = id;
  if (CError* e = getRegistry(id, registry))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CParamInterfaceBase::onListenRegistry()
{
  CString name;
  uint32_t listenId = 0;
  if (CError* e = msgReader.readString(name))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readValue(listenId))
    return ZAN_ERROR_PASS(e, getFullName());
  CAudioParamRegistry* registry = nullptr;
  {
    CMutexGuard guard(getUndoMutex());
    if (registryListeners.find(listenId))
      return nullptr;
    registry = paramCollector->findRegistry(name);
    // The listener is made even when no registry is found, so later requests on this id report the
    // NULL error.
    CRegistryListener* listener = registryListeners.findOrAdd(listenId)->value.create(this, registry, listenId);
    if (registry)
      listener->setNotifier(registry, 0);
  }
  // Outside the undo mutex: the names are read under the registry mutex,
  // which registries hold while they take the undo mutex.
  if (registry) {
    sendRegistryNames(listenId, 0);
    // The mode 1 message goes out only for a master registry.
    sendRegistryNames(listenId, 1);
  }
  return nullptr;
}

CError* CParamInterfaceBase::onUnlistenRegistry()
{
  uint32_t listenId = 0;
  if (CError* e = msgReader.readValue(listenId))
    return ZAN_ERROR_PASS(e, getFullName());
  CMutexGuard guard(getUndoMutex());
  registryListeners.removeKey(listenId);
  return nullptr;
}

CError* CParamInterfaceBase::onSetCurrentProgram()
{
  CAudioParamRegistry* registry = nullptr;
  uint32_t index = 0;
  if (CError* e = readRegistry(registry))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readValue(index))
    return ZAN_ERROR_PASS(e, getFullName());
  // The index comes as a uint32 and is passed on as int32.
  registry->setCurrentProgram(int32_t(index), this);
  return nullptr;
}

CError* CParamInterfaceBase::onRenamePreset()
{
  CAudioParamRegistry* registry = nullptr;
  uint32_t index = 0;
  CString name;
  if (CError* e = readRegistry(registry))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readValue(index))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readString(name))
    return ZAN_ERROR_PASS(e, getFullName());
  registry->renamePreset(int32_t(index), name, this);
  return nullptr;
}

CError* CParamInterfaceBase::onActivateFactoryPreset()
{
  CAudioParamRegistry* registry = nullptr;
  uint32_t index = 0;
  if (CError* e = readRegistry(registry))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readValue(index))
    return ZAN_ERROR_PASS(e, getFullName());
  registry->activateFactoryPreset(int32_t(index));
  return nullptr;
}

CError* CParamInterfaceBase::onActivatePreset()
{
  CAudioParamRegistry* registry = nullptr;
  uint32_t group = 0;
  if (CError* e = readRegistry(registry))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readValue(group))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = registry->activatePreset(msgReader, false, int32_t(group)))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CParamInterfaceBase::readRegistryRequest(CAudioParamRegistry*& registry, uint32_t& listenId, uint32_t& tag,
                                                bool& factory)
{
  // The message reads the listen id, the tag, and then a factory flag.
  uint32_t flag = 0;
  if (CError* e = readRegistry(registry, &listenId))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readValue(tag))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readValue(flag))
    return ZAN_ERROR_PASS(e, getFullName());
  factory = flag != 0;
  return nullptr;
}

void CParamInterfaceBase::startRegistryData(CWriteSeqBuffer& message, uint32_t listenId, uint32_t tag, uint32_t kind)
{
  // The header is the name, the listen id, the tag, and the kind: 1 for a preset and 0 for a bank,
  // as the callers pass.
  printed(message.writeString("registry-data"));
  writeU32(message, listenId);
  writeU32(message, tag);
  writeU32(message, kind);
}

void CParamInterfaceBase::finishRegistryData(CWriteSeqBuffer& message, uint32_t listenId, CError* acquired)
{
  if (acquired) {
    // A partial record would only fail again at the client: say it here.
    CError::print(acquired);
    CError::destroy(acquired);
    return;
  }
  // Reached only when the registry wrote its record without error.
  sendToClient(listenId >> 16, message);
}

CError* CParamInterfaceBase::onRequestPreset()
{
  CAudioParamRegistry* registry = nullptr;
  uint32_t listenId = 0, tag = 0, index = 0, group = 0;
  bool factory = false;
  if (CError* e = readRegistryRequest(registry, listenId, tag, factory))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readValue(index))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readValue(group))
    return ZAN_ERROR_PASS(e, getFullName());
  CWriteSeqBuffer message;
  startRegistryData(message, listenId, tag, 1);
  // The registry writes the preset into the message after the header.
  finishRegistryData(message, listenId, registry->acquirePreset(factory, int32_t(index), int32_t(group), message));
  return nullptr;
}

CError* CParamInterfaceBase::onRequestBank()
{
  CAudioParamRegistry* registry = nullptr;
  uint32_t listenId = 0, tag = 0;
  bool factory = false;
  if (CError* e = readRegistryRequest(registry, listenId, tag, factory))
    return ZAN_ERROR_PASS(e, getFullName());
  CWriteSeqBuffer message;
  startRegistryData(message, listenId, tag, 0);
  finishRegistryData(message, listenId, registry->acquireBank(factory, message));
  return nullptr;
}

CError* CParamInterfaceBase::onSetDefaultPreset()
{
  CAudioParamRegistry* registry = nullptr;
  if (CError* e = readRegistry(registry))
    return ZAN_ERROR_PASS(e, getFullName());
  // The registry drops an unreadable preset quietly: read it here first so
  // a cut message is reported like every other.
  uint64_t start = 0;
  // The start is saved so the registry reads the preset from the same place after the check.
  if (CError* e = msgReader.getPosition(start))
    return ZAN_ERROR_PASS(e, getFullName());
  {
    CAudioPreset check;
    if (CError* e = check.load(msgReader))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  if (CError* e = msgReader.setPosition(start))
    return ZAN_ERROR_PASS(e, getFullName());
  registry->setDefaultPreset(msgReader);
  return nullptr;
}

CError* CParamInterfaceBase::callRegistry(void (CAudioParamRegistry::*operation)())
{
  CAudioParamRegistry* registry = nullptr;
  if (CError* e = readRegistry(registry))
    return ZAN_ERROR_PASS(e, getFullName());
  (registry->*operation)();
  return nullptr;
}

CError* CParamInterfaceBase::onActivateDefaultPreset()
{
  return callRegistry(&CAudioParamRegistry::activateDefaultPreset);
}

CError* CParamInterfaceBase::onExchangeShadowPreset()
{
  return callRegistry(&CAudioParamRegistry::exchangeShadowPreset);
}

CError* CParamInterfaceBase::onUpdateShadowPreset()
{
  return callRegistry(&CAudioParamRegistry::updateShadowPreset);
}

} // namespace zan
