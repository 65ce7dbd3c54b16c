#include "Sources/Audio/Interface/AudioInterfaceClient.h"

#include "Sources/Audio/Interface/MessageHandler.h"
#include "Sources/Audio/Params/AudioParamConverter.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"

namespace zan {

CAudioInterfaceClient::CAudioInterfaceClient()
{
  groupNamesListener.owner = this;
}

CAudioInterfaceClient::~CAudioInterfaceClient()
{
  groupNames.clear();
  groupNamesInfo.reset();
  vizSubscriptions.clear();
}

CObject* CAudioInterfaceClient::createObject()
{
  return createInPool<CAudioInterfaceClient>();
}

void CAudioInterfaceClient::initObjectClass(CObjectClass* record)
{
  CParamInterfaceClient::initObjectClass(record);
  using C = CAudioInterfaceClient;
  CEventMap& events = record->events;
  events.bindPlain("start-viz", &runMessageHandler<C, &C::onStartViz>);
  events.bindPlain("stop-viz", &runMessageHandler<C, &C::onStopViz>);
  events.bindPlain("clear-client", &runMessageHandler<C, &C::onClearClient>);
  events.bindPlain("update-internal-channel-count", &runMessageHandler<C, &C::onUpdateInternalChannelCount>);
  events.bindPlain("update-group-count", &runMessageHandler<C, &C::onUpdateGroupCount>);
  events.bindPlain("update-io-channel-counts", &runMessageHandler<C, &C::onUpdateIoChannelCounts>);
  events.bindPlain("update-sample-rate", &runMessageHandler<C, &C::onUpdateSampleRate>);
  // The same binding the parameter interface client made.
  events.bindPlain("registry-data", &runMessageHandler<CParamInterfaceClient, &CParamInterfaceClient::onRegistryData>);
  events.bindPlain("viz-data", &runMessageHandler<C, &C::onVizData>);
  events.bindPlain("export-slot-names", &runMessageHandler<C, &C::onExportSlotNames>);
  events.bindPlain("import-channel-labels", &runMessageHandler<C, &C::onImportChannelLabels>);
}

CError* CAudioInterfaceClient::init()
{
  if (CError* e = CParamInterfaceClient::init())
    return ZAN_ERROR_PASS(e, getFullName());
  internalChannelCount = 2;
  groupCount = 2;
  inputChannelCount = 2;
  outputChannelCount = 2;
  sidechainChannelCount = 0;
  sampleRate = 44100.0;
  requestInternalChannelCount();
  requestGroupCount();
  requestIoChannelCounts();
  requestSampleRate();
  const CString& groupNamesParam = getAttrString("group-names-param");
  if (!groupNamesParam.isEmpty()) {
    groupNamesListener.owner = this;
    listenParam(groupNamesParam, &groupNamesListener);
  }
  return nullptr;
}

void CAudioInterfaceClient::detachListeners()
{
  for (const auto& node : vizSubscriptions) {
    CWriteSeqBuffer out;
    startMessage(out, "unlisten-viz", {uint32_t(node.key)});
    sendToBase(out);
  }
  CParamInterfaceClient::detachListeners();
}

// Senders ---------------------------------------------------------------------------

void CAudioInterfaceClient::sendRequest(const char* name)
{
  CWriteSeqBuffer out;
  startMessage(out, name, {clientId});
  sendToBase(out);
}

uint32_t CAudioInterfaceClient::listenViz(int32_t slot, const CString& vizName)
{
  ++vizListenCount;
  const uint32_t id = (clientId << 16) + vizListenCount;
  CVizSubscription& record = vizSubscriptions.findOrAdd(int32_t(id))->value;
  record.slot = slot;
  record.name = vizName;
  CWriteSeqBuffer out;
  startMessage(out, "listen-viz", {uint32_t(slot)});
  printed(out.writeString(vizName));
  printed(out.writeValue(id));
  sendToBase(out);
  return id;
}

void CAudioInterfaceClient::unlistenViz(uint32_t listenId)
{
  if (!vizSubscriptions.find(int32_t(listenId)))
    return;
  CWriteSeqBuffer out;
  startMessage(out, "unlisten-viz", {listenId});
  sendToBase(out);
  vizSubscriptions.removeKey(int32_t(listenId));
}

void CAudioInterfaceClient::requestVizData(double rate)
{
  CWriteSeqBuffer out;
  startMessage(out, "request-viz-data", {clientId});
  printed(out.writeValue(rate));
  sendToBase(out);
}

void CAudioInterfaceClient::requestExportSlotNames()
{
  sendRequest("request-export-slot-names");
}

void CAudioInterfaceClient::requestInternalChannelCount()
{
  sendRequest("request-internal-channel-count");
}

void CAudioInterfaceClient::requestGroupCount()
{
  sendRequest("request-group-count");
}

void CAudioInterfaceClient::requestIoChannelCounts()
{
  sendRequest("request-io-channel-counts");
}

void CAudioInterfaceClient::requestSampleRate()
{
  sendRequest("request-sample-rate");
}

// Group names -------------------------------------------------------------------------

CString CAudioInterfaceClient::getGroupName(int32_t group)
{
  const CString number = CString::fromInt64(int64_t(group) + 1);
  const CAudioParamInfo* info = groupNamesInfo.get();
  if (!info)
    return number;
  const int64_t size = groupNames.getLayout().elementSize;
  const int64_t g = group;
  const double* value = nullptr;
  if (groupNames.isInitialised() && groupNames.getGroupCount() > 0 && groupNames.getElementCount(0) > g) {
    value = groupNames.getGroupValues(0) + g * size;
  } else {
    const CArray<double>& base = groupNames.getBaseValues();
    if (base.count() / size > g)
      value = &base[int32_t(g * size)];
    else if (base.count() > 0)
      value = &base[0];
  }
  // A description without values yet, or without a converter: the number.
  if (!value || info->getConverterCount() == 0 || !info->getConverter(0))
    return number;
  return info->getConverter(0)->formatText(*info, 0, &groupNames.getItems(), kDisplayFull, *value);
}

CError* CAudioInterfaceClient::CGroupNamesParamListener::onParamInfo(CInputStream& stream)
{
  uint32_t present = 0;
  if (CError* e = stream.readValue(present))
    return ZAN_ERROR_PASS(e, owner->getFullName());
  if (!present) {
    owner->groupNamesInfo.reset();
    owner->groupNames.clear();
    return nullptr;
  }
  if (CError* e = CAudioParamInfo::loadNew(owner->groupNamesInfo, stream))
    return ZAN_ERROR_PASS(e, owner->getFullName());
  return nullptr;
}

void CAudioInterfaceClient::CGroupNamesParamListener::onParamChange(const CAudioParamValueSet& values)
{
  const CAudioParamInfo* info = owner->groupNamesInfo.get();
  if (info && values.layout == info->getLayout())
    owner->groupNames.applyValues(values);
}

// Handlers ----------------------------------------------------------------------------

CError* CAudioInterfaceClient::takeCount(uint32_t& field, const char* name)
{
  uint32_t value = 0;
  if (CError* e = msgReader.readValue(value))
    return ZAN_ERROR_PASS(e, getFullName());
  field = value;
  if (CError* e = runEventBridged(name, false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CAudioInterfaceClient::onUpdateInternalChannelCount()
{
  return takeCount(internalChannelCount, "update-internal-channel-count");
}

CError* CAudioInterfaceClient::onUpdateGroupCount()
{
  return takeCount(groupCount, "update-group-count");
}

CError* CAudioInterfaceClient::onUpdateIoChannelCounts()
{
  uint32_t counts[3] = {};
  for (uint32_t& count : counts)
    if (CError* e = msgReader.readValue(count))
      return ZAN_ERROR_PASS(e, getFullName());
  inputChannelCount = counts[0];
  outputChannelCount = counts[1];
  sidechainChannelCount = counts[2];
  if (CError* e = runEventBridged("update-io-channel-counts", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CAudioInterfaceClient::onUpdateSampleRate()
{
  int32_t serial = 0;
  double rate = 0.0;
  if (CError* e = msgReader.readValue(serial))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readValue(rate))
    return ZAN_ERROR_PASS(e, getFullName());
  // An answer overtaken by a later one.
  if (serial < lastSampleRateSerial)
    return nullptr;
  lastSampleRateSerial = serial;
  sampleRate = rate;
  if (CError* e = runEventBridged("update-sample-rate", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CAudioInterfaceClient::onClearClient()
{
  if (vizProcessor)
    vizProcessor->clearViz();
  return nullptr;
}

CError* CAudioInterfaceClient::onStartViz()
{
  if (vizProcessor)
    vizProcessor->startViz();
  return nullptr;
}

CError* CAudioInterfaceClient::onStopViz()
{
  if (vizProcessor)
    vizProcessor->stopViz();
  return nullptr;
}

CError* CAudioInterfaceClient::onVizData()
{
  if (!vizProcessor)
    return nullptr;
  if (CError* e = vizProcessor->readVizData(msgReader))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CAudioInterfaceClient::onExportSlotNames()
{
  if (!vizProcessor)
    return nullptr;
  if (CError* e = vizProcessor->readExportSlotNames(msgReader))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CAudioInterfaceClient::onImportChannelLabels()
{
  CWriteSeqBuffer out;
  startMessage(out, "import-channel-labels");
  sendToBase(out);
  return nullptr;
}

} // namespace zan
