#include "Sources/Audio/Interface/AudioInterfaceBase.h"

#include "Sources/Audio/Interface/AudioInterfaceDataProvider.h"
#include "Sources/Audio/Interface/MessageHandler.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Other/Interface/AudioVizSlotManager.h"
#include "Sources/Platform/RecursiveMutex.h"

namespace zan {

CAudioInterfaceBase::CAudioInterfaceBase()
{
  pthread_mutex_init(&sampleRateMutex, nullptr);
  CLockNames::name(&sampleRateMutex, "audio interface base sample-rate mutex");
}

CAudioInterfaceBase::~CAudioInterfaceBase()
{
  slotNameListener.reset();
  vizSubscriptions.clear();
  destroyMutex(&sampleRateMutex);
}

CObject* CAudioInterfaceBase::createObject()
{
  return createInPool<CAudioInterfaceBase>();
}

void CAudioInterfaceBase::initObjectClass(CObjectClass* record)
{
  CParamInterfaceBase::initObjectClass(record);
  using A = CAudioInterfaceBase;
  CEventMap& events = record->events;
  events.bindPlain("listen-viz", &runMessageHandler<A, &A::onListenViz>);
  events.bindPlain("unlisten-viz", &runMessageHandler<A, &A::onUnlistenViz>);
  events.bindPlain("request-viz-data", &runMessageHandler<A, &A::onRequestVizData>);
  events.bindPlain("request-export-slot-names", &runMessageHandler<A, &A::onRequestExportSlotNames>);
  events.bindPlain("request-internal-channel-count", &runMessageHandler<A, &A::onRequestInternalChannelCount>);
  events.bindPlain("request-group-count", &runMessageHandler<A, &A::onRequestGroupCount>);
  events.bindPlain("request-io-channel-counts", &runMessageHandler<A, &A::onRequestIoChannelCounts>);
  events.bindPlain("request-sample-rate", &runMessageHandler<A, &A::onRequestSampleRate>);
  events.bindPlain("import-channel-labels", &runMessageHandler<A, &A::onImportChannelLabels>);
}

CError* CAudioInterfaceBase::init()
{
  if (CError* e = CParamInterfaceBase::init())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = findObjectByAttr(vizCollector, "viz-collector", true))
    return ZAN_ERROR_PASS(e, getFullName());
  slotNameListener.create(this)->setNotifier(vizCollector, 0);
  return nullptr;
}

void CAudioInterfaceBase::detachListeners()
{
  if (slotNameListener)
    slotNameListener->detach();
  {
    // Forgotten once withdrawn, so a second detach withdraws nothing again.
    CMutexGuard guard(getUndoMutex());
    for (const auto& node : vizSubscriptions)
      withdraw(node.value);
    vizSubscriptions.clear();
  }
  CParamInterfaceBase::detachListeners();
}

uint32_t CAudioInterfaceBase::countVizSubscriptions()
{
  CMutexGuard guard(getUndoMutex());
  return vizSubscriptions.count();
}

void CAudioInterfaceBase::CExportSlotNameListener::onUpdate(const CUpdate*)
{
  owner->sendExportSlotNames(kNone);
}

// Senders ---------------------------------------------------------------------------

void CAudioInterfaceBase::sendName(uint32_t clientId, const char* name)
{
  CWriteSeqBuffer out;
  printed(out.writeString(name));
  sendToClient(clientId, out);
}

void CAudioInterfaceBase::clearClient()
{
  sendName(kNone, "clear-client");
}

void CAudioInterfaceBase::startViz(uint32_t clientId)
{
  sendName(clientId, "start-viz");
}

void CAudioInterfaceBase::stopViz(uint32_t clientId)
{
  sendName(clientId, "stop-viz");
}

void CAudioInterfaceBase::updateInternalChannelCount(uint32_t clientId)
{
  CWriteSeqBuffer out;
  printed(out.writeString("update-internal-channel-count"));
  writeU32(out, dataProvider ? dataProvider->getInternalChannelCount() : 1);
  sendToClient(clientId, out);
}

void CAudioInterfaceBase::updateGroupCount(uint32_t clientId)
{
  CWriteSeqBuffer out;
  printed(out.writeString("update-group-count"));
  writeU32(out, dataProvider ? dataProvider->getGroupCount() : 1);
  sendToClient(clientId, out);
}

void CAudioInterfaceBase::updateIoChannelCounts(uint32_t clientId)
{
  CWriteSeqBuffer out;
  printed(out.writeString("update-io-channel-counts"));
  writeU32(out, dataProvider ? dataProvider->getInputChannelCount() : 1);
  writeU32(out, dataProvider ? dataProvider->getOutputChannelCount() : 1);
  writeU32(out, dataProvider ? dataProvider->getSidechainChannelCount() : 0);
  sendToClient(clientId, out);
}

void CAudioInterfaceBase::updateSampleRate(uint32_t clientId)
{
  const double rate = dataProvider ? dataProvider->getSampleRate() : 44100.0;
  // Its own mutex, not msgMutex: a host thread must not wait for the main
  // thread, which holds msgMutex while it calls into the host.
  CMutexGuard guard(&sampleRateMutex);
  CWriteSeqBuffer out;
  printed(out.writeString("update-sample-rate"));
  writeU32(out, ++sampleRateSerial);
  printed(out.writeValue(rate));
  sendToClient(clientId, out);
}

void CAudioInterfaceBase::sendExportSlotNames(uint32_t clientId)
{
  CWriteSeqBuffer out;
  printed(out.writeString("export-slot-names"));
  if (vizCollector)
    printed(vizCollector->writeExportSlotNames(out));
  else
    writeU32(out, 0);
  sendToClient(clientId, out);
}

// Gestures ----------------------------------------------------------------------------

void CAudioInterfaceBase::beginParamEdit(CAudioParam* param, uint32_t group, uint32_t element)
{
  if (dataProvider)
    dataProvider->beginParamEdit(param, group, element);
}

void CAudioInterfaceBase::endParamEdit(CAudioParam* param, uint32_t group, uint32_t element)
{
  if (dataProvider)
    dataProvider->endParamEdit(param, group, element);
}

// Handlers ----------------------------------------------------------------------------

void CAudioInterfaceBase::withdraw(const CVizSubscription& subscription)
{
  if (subscription.slot == kOwnData)
    vizCollector->disableSource(subscription.source);
  else
    vizCollector->unlistenSlot(subscription.slot, subscription.name);
}

CError* CAudioInterfaceBase::onListenViz()
{
  int32_t slot = 0;
  CString name;
  uint32_t listenId = 0;
  if (CError* e = msgReader.readValue(slot))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readString(name))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readValue(listenId))
    return ZAN_ERROR_PASS(e, getFullName());
  // Only the own data and the slot manager's slots exist.
  if (slot != kOwnData && (slot < 0 || slot >= int32_t(CAudioVizSlotManager::kSlotCount)))
    return nullptr;
  CMutexGuard guard(getUndoMutex());
  const int32_t key = int32_t(listenId);
  if (vizSubscriptions.find(key))
    return nullptr;
  CVizSubscription& subscription = vizSubscriptions.findOrAdd(key)->value;
  subscription.slot = slot;
  if (slot == kOwnData) {
    subscription.source = vizCollector->getSource(name);
    vizCollector->enableSource(subscription.source);
  } else {
    subscription.name = name;
    vizCollector->listenSlot(slot, name);
  }
  return nullptr;
}

CError* CAudioInterfaceBase::onUnlistenViz()
{
  uint32_t listenId = 0;
  if (CError* e = msgReader.readValue(listenId))
    return ZAN_ERROR_PASS(e, getFullName());
  CMutexGuard guard(getUndoMutex());
  auto* node = vizSubscriptions.find(int32_t(listenId));
  if (!node)
    return nullptr;
  withdraw(node->value);
  vizSubscriptions.remove(node);
  return nullptr;
}

CError* CAudioInterfaceBase::answerRequest(void (CAudioInterfaceBase::*sender)(uint32_t))
{
  uint32_t clientId = 0;
  if (CError* e = msgReader.readValue(clientId))
    return ZAN_ERROR_PASS(e, getFullName());
  (this->*sender)(clientId);
  return nullptr;
}

CError* CAudioInterfaceBase::onRequestVizData()
{
  uint32_t clientId = 0;
  double rate = 0.0;
  if (CError* e = msgReader.readValue(clientId))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readValue(rate))
    return ZAN_ERROR_PASS(e, getFullName());
  CWriteSeqBuffer out;
  printed(out.writeString("viz-data"));
  printed(vizCollector->writeVizData(out, rate));
  sendToClient(clientId, out);
  return nullptr;
}

CError* CAudioInterfaceBase::onRequestExportSlotNames()
{
  return answerRequest(&CAudioInterfaceBase::sendExportSlotNames);
}

CError* CAudioInterfaceBase::onRequestInternalChannelCount()
{
  return answerRequest(&CAudioInterfaceBase::updateInternalChannelCount);
}

CError* CAudioInterfaceBase::onRequestGroupCount()
{
  return answerRequest(&CAudioInterfaceBase::updateGroupCount);
}

CError* CAudioInterfaceBase::onRequestIoChannelCounts()
{
  return answerRequest(&CAudioInterfaceBase::updateIoChannelCounts);
}

CError* CAudioInterfaceBase::onRequestSampleRate()
{
  return answerRequest(&CAudioInterfaceBase::updateSampleRate);
}

CError* CAudioInterfaceBase::onImportChannelLabels()
{
  if (dataProvider)
    dataProvider->importChannelLabels();
  return nullptr;
}

} // namespace zan
