#include "Sources/Audio/Interface/ParamInterfaceClient.h"

#include "Sources/Audio/Interface/MessageHandler.h"
#include "Sources/Audio/Params/AudioParamStorage.h"
#include "Sources/Audio/Params/AudioPreset.h"
#include "Sources/Audio/Params/AudioPresetBank.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Other/Interface/ParamInterfaceConnector.h"
#include "Sources/Platform/RecursiveMutex.h"

#include <initializer_list>

namespace zan {

namespace {

// Senders never fail: a write failure is printed and the message goes out
// as far as it was written.
void printed(CError* e)
{
  if (e) {
    CError::print(e);
    CError::destroy(e);
  }
}

// A message with its name and u32 fields.
void start(CWriteSeqBuffer& out, const char* name, std::initializer_list<uint32_t> fields = {})
{
  printed(out.writeString(name));
  for (uint32_t field : fields)
    printed(out.writeValue(field));
}


} // namespace

void CParamInterfaceClient::startMessage(CWriteSeqBuffer& out, const char* name, std::initializer_list<uint32_t> fields)
{
  start(out, name, fields);
}

void CParamInterfaceClient::printed(CError* e)
{
  zan::printed(e);
}

void CParamInterfaceRegistryListener::onRegistryNames(bool, const CString&, const CStringArray&, uint32_t) {}

CError* CParamInterfaceRegistryListener::onPresetData(uint32_t, CAudioPreset&)
{
  return nullptr;
}

CError* CParamInterfaceRegistryListener::onBankData(uint32_t, CAudioPresetBank&)
{
  return nullptr;
}

CParamInterfaceClient::CParamInterfaceClient() : msgReader(nullptr, 0)
{
  initRecursiveMutex(&msgMutex, "parameter interface client message mutex");
}

CParamInterfaceClient::~CParamInterfaceClient()
{
  destroyMutex(&msgMutex);
}

void CParamInterfaceClient::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  using C = CParamInterfaceClient;
  CEventMap& events = record->events;
  events.bindPlain("update-undo-history", &runMessageHandler<C, &C::onUpdateUndoHistory>);
  events.bindPlain("update-param-info", &runMessageHandler<C, &C::onUpdateParamInfo>);
  events.bindPlain("update-param", &runMessageHandler<C, &C::onUpdateParam>);
  events.bindPlain("update-registry", &runMessageHandler<C, &C::onUpdateRegistry>);
  events.bindPlain("registry-data", &runMessageHandler<C, &C::onRegistryData>);
}

CError* CParamInterfaceClient::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = findObjectByAttr(clientConnector, "client-connector", true))
    return ZAN_ERROR_PASS(e, getFullName());
  clientId = clientConnector->setClient(this);
  requestUndoHistory();
  return nullptr;
}

void CParamInterfaceClient::detachListeners()
{
  // Open items first: their gestures would otherwise stay open at the host
  // until the instance ends.
  while (!openUndoData.isEmpty())
    removeUndoData(openUndoData.first()->key);
  for (const auto& node : paramListeners) {
    CWriteSeqBuffer out;
    start(out, "unlisten-param", {node.key});
    sendToBase(out);
  }
  for (const auto& node : registryListeners) {
    CWriteSeqBuffer out;
    start(out, "unlisten-registry", {node.key});
    sendToBase(out);
  }
  if (clientConnector)
    clientConnector->unsetClient();
  CObject::detachListeners();
}

bool CParamInterfaceClient::sendToBase(CWriteSeqBuffer& message)
{
  CByteBuffer block;
  message.getData(block);
  return clientConnector && clientConnector->sendClientData(block);
}

template <class IsHeld>
uint32_t CParamInterfaceClient::nextId(uint32_t& count, IsHeld isHeld)
{
  // The low half only: the 65,536th id of a kind must not carry the next
  // client's id.
  uint32_t id = 0;
  for (uint32_t tries = 0; tries < 0xFFFFu; ++tries) {
    count = count % 0xFFFFu + 1;
    id = (clientId << 16) | count;
    if (!isHeld(id))
      break;
  }
  return id;
}

// Senders ---------------------------------------------------------------------------

uint32_t CParamInterfaceClient::listenParam(const CString& name, CParamInterfaceParamListener* listener)
{
  const uint32_t id = nextId(paramListenCount, [this](uint32_t i) { return paramListeners.find(i) != nullptr; });
  CParamEntry& entry = paramListeners.findOrAdd(id)->value;
  entry.name = name;
  entry.listener = listener;
  CWriteSeqBuffer out;
  start(out, "listen-param");
  printed(out.writeString(name));
  printed(out.writeValue(id));
  sendToBase(out);
  return id;
}

void CParamInterfaceClient::unlistenParam(uint32_t listenId)
{
  if (!paramListeners.find(listenId))
    return;
  CWriteSeqBuffer out;
  start(out, "unlisten-param", {listenId});
  sendToBase(out);
  paramListeners.removeKey(listenId);
}

void CParamInterfaceClient::changeParam(uint32_t listenId, const CAudioParamValueSet& values, uint32_t undoId)
{
  CWriteSeqBuffer out;
  start(out, "change-param", {listenId, undoId});
  printed(CAudioParamStorage::saveValueSet(values, out));
  sendToBase(out);
}

void CParamInterfaceClient::resetParam(uint32_t listenId, uint32_t group, uint32_t element, uint32_t undoId,
                                       uint8_t flag)
{
  CWriteSeqBuffer out;
  start(out, "reset-param", {listenId, group, element, undoId, flag});
  sendToBase(out);
}

uint32_t CParamInterfaceClient::createUndoData(const CString& label, uint8_t merge, uint32_t mergeId)
{
  const uint32_t id = nextId(undoDataCount, [this](uint32_t i) { return openUndoData.find(i) != nullptr; });
  openUndoData.findOrAdd(id);
  CWriteSeqBuffer out;
  start(out, "create-undo-data", {id});
  printed(out.writeString(label));
  printed(out.writeValue(uint32_t(merge)));
  printed(out.writeValue(mergeId));
  sendToBase(out);
  return id;
}

void CParamInterfaceClient::removeUndoData(uint32_t undoId)
{
  openUndoData.removeKey(undoId);
  CWriteSeqBuffer out;
  start(out, "remove-undo-data", {undoId});
  sendToBase(out);
}

void CParamInterfaceClient::submitUndoData(uint32_t undoId, const CString& label)
{
  openUndoData.removeKey(undoId);
  CWriteSeqBuffer out;
  start(out, "submit-undo-data", {undoId});
  printed(out.writeString(label));
  sendToBase(out);
}

void CParamInterfaceClient::setUndoHistoryPos(uint32_t position)
{
  CWriteSeqBuffer out;
  start(out, "set-undo-history-pos", {position});
  sendToBase(out);
}

void CParamInterfaceClient::requestUndoHistory()
{
  CWriteSeqBuffer out;
  start(out, "request-undo-history", {clientId});
  sendToBase(out);
}

void CParamInterfaceClient::listenRegistry(const CString& name, CParamInterfaceRegistryListener* listener,
                                           uint32_t& listenId)
{
  listenId = nextId(registryListenCount, [this](uint32_t i) { return registryListeners.find(i) != nullptr; });
  CRegistryEntry& entry = registryListeners.findOrAdd(listenId)->value;
  entry.name = name;
  entry.listener = listener;
  CWriteSeqBuffer out;
  start(out, "listen-registry");
  printed(out.writeString(name));
  printed(out.writeValue(listenId));
  sendToBase(out);
  listener->onRegistryReady();
}

void CParamInterfaceClient::unlistenRegistry(uint32_t listenId)
{
  if (!registryListeners.find(listenId))
    return;
  CWriteSeqBuffer out;
  start(out, "unlisten-registry", {listenId});
  sendToBase(out);
  registryListeners.removeKey(listenId);
}

void CParamInterfaceClient::setCurrentProgram(uint32_t listenId, uint32_t index)
{
  CWriteSeqBuffer out;
  start(out, "set-current-program", {listenId, index});
  sendToBase(out);
}

void CParamInterfaceClient::renamePreset(uint32_t listenId, uint32_t index, const CString& name)
{
  CWriteSeqBuffer out;
  start(out, "rename-preset", {listenId, index});
  printed(out.writeString(name));
  sendToBase(out);
}

void CParamInterfaceClient::activateFactoryPreset(uint32_t listenId, uint32_t index)
{
  CWriteSeqBuffer out;
  start(out, "activate-factory-preset", {listenId, index});
  sendToBase(out);
}

bool CParamInterfaceClient::activatePreset(uint32_t listenId, const CAudioPreset& preset, uint32_t group)
{
  CWriteSeqBuffer out;
  start(out, "activate-preset", {listenId, group});
  printed(preset.save(out));
  return sendToBase(out);
}

void CParamInterfaceClient::requestPreset(uint32_t listenId, uint32_t tag, uint8_t factory, uint32_t index,
                                          uint32_t group)
{
  CWriteSeqBuffer out;
  start(out, "request-preset", {listenId, tag, factory, index, group});
  sendToBase(out);
}

void CParamInterfaceClient::requestBank(uint32_t listenId, uint32_t tag, uint8_t factory)
{
  CWriteSeqBuffer out;
  start(out, "request-bank", {listenId, tag, factory});
  sendToBase(out);
}

void CParamInterfaceClient::setDefaultPreset(uint32_t listenId, const CAudioPreset& preset)
{
  CWriteSeqBuffer out;
  start(out, "set-default-preset", {listenId});
  printed(preset.save(out));
  sendToBase(out);
}

void CParamInterfaceClient::activateDefaultPreset(uint32_t listenId)
{
  CWriteSeqBuffer out;
  start(out, "activate-default-preset", {listenId});
  sendToBase(out);
}

void CParamInterfaceClient::exchangeShadowPreset(uint32_t listenId)
{
  CWriteSeqBuffer out;
  start(out, "exchange-shadow-preset", {listenId});
  sendToBase(out);
}

void CParamInterfaceClient::updateShadowPreset(uint32_t listenId)
{
  CWriteSeqBuffer out;
  start(out, "update-shadow-preset", {listenId});
  sendToBase(out);
}

// Handlers ----------------------------------------------------------------------------

CError* CParamInterfaceClient::onUpdateUndoHistory()
{
  undoHistory.clear();
  uint32_t count = 0;
  if (CError* e = msgReader.readValue(undoHistoryPos))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readValue(count))
    return ZAN_ERROR_PASS(e, getFullName());
  // Grown as the labels arrive: the count alone sizes nothing.
  for (uint32_t i = 0; i < count; ++i) {
    CString label;
    if (CError* e = msgReader.readString(label))
      return ZAN_ERROR_PASS(e, getFullName());
    undoHistory.add(label);
  }
  if (CError* e = runEventBridged("undo-history-changed", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CParamInterfaceClient::onUpdateParamInfo()
{
  uint32_t listenId = 0, hasValues = 0;
  if (CError* e = msgReader.readValue(listenId))
    return ZAN_ERROR_PASS(e, getFullName());
  const auto* node = paramListeners.find(listenId);
  if (!node)
    return nullptr;
  CParamInterfaceParamListener* listener = node->value.listener;
  if (CError* e = listener->onParamInfo(msgReader))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readValue(hasValues))
    return ZAN_ERROR_PASS(e, getFullName());
  if (!hasValues)
    return nullptr;
  if (CError* e = readValues(listener))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CParamInterfaceClient::readValues(CParamInterfaceParamListener* listener)
{
  CAudioParamValueHolder holder;
  CAudioParamValueSet values;
  if (CError* e = CAudioParamStorage::loadValueSet(holder, msgReader, values, this))
    return ZAN_ERROR_PASS(e, getFullName());
  listener->onParamChange(values);
  return nullptr;
}

CError* CParamInterfaceClient::onUpdateParam()
{
  uint32_t listenId = 0;
  if (CError* e = msgReader.readValue(listenId))
    return ZAN_ERROR_PASS(e, getFullName());
  const auto* node = paramListeners.find(listenId);
  if (!node)
    return nullptr;
  if (CError* e = readValues(node->value.listener))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CParamInterfaceClient::onUpdateRegistry()
{
  uint32_t listenId = 0, mode = 0, index = 0, count = 0;
  CString registryId;
  CStringArray names;
  if (CError* e = msgReader.readValue(listenId))
    return ZAN_ERROR_PASS(e, getFullName());
  const auto* node = registryListeners.find(listenId);
  if (!node)
    return nullptr;
  CParamInterfaceRegistryListener* listener = node->value.listener;
  if (CError* e = msgReader.readValue(mode))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readString(registryId))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readValue(index))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readValue(count))
    return ZAN_ERROR_PASS(e, getFullName());
  for (uint32_t i = 0; i < count; ++i) {
    CString name;
    if (CError* e = msgReader.readString(name))
      return ZAN_ERROR_PASS(e, getFullName());
    names.add(name);
  }
  listener->onRegistryNames(mode != 0, registryId, names, index);
  return nullptr;
}

CError* CParamInterfaceClient::onRegistryData()
{
  uint32_t listenId = 0, tag = 0, kind = 0;
  if (CError* e = msgReader.readValue(listenId))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readValue(tag))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = msgReader.readValue(kind))
    return ZAN_ERROR_PASS(e, getFullName());
  const auto* node = registryListeners.find(listenId);
  if (!node)
    return nullptr;
  CParamInterfaceRegistryListener* listener = node->value.listener;
  if (kind == 0) {
    CAudioPresetBank bank;
    if (CError* e = bank.load(msgReader))
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = listener->onBankData(tag, bank))
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }
  CAudioPreset preset;
  if (CError* e = preset.load(msgReader))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = listener->onPresetData(tag, preset))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
