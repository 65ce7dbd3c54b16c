#pragma once
// The in-process connector pair: the base connector lives in the plug-in
// instance's tree ("other:param-interface-base-connector-uni"), one client
// connector in each editor's tree ("other:param-interface-client-connector-uni").
// The client connector finds its base connector across the trees and
// registers with it; its timer child drains its queue on the main thread.

#include "Sources/Other/Interface/ParamInterfaceConnector.h"

namespace zan {

class CParamInterfaceClientConnectorUni;

class CParamInterfaceBaseConnectorUni : public CParamInterfaceBaseConnector
{
public:
  CParamInterfaceBaseConnectorUni() = default;
  // Clears the link of every client connector still registered, so an
  // editor outliving the instance holds no dangling pointer.
  ~CParamInterfaceBaseConnectorUni() override;

  // With kAllClients: a copy for every client but the one with the highest
  // id, which takes the block itself; with no client the block stays with
  // the caller. A block for an id not registered is dropped.
  void sendBaseData(uint32_t clientId, CByteBuffer& block) override;
  bool sendBaseDataUnless(uint32_t clientId, CByteBuffer& block, const std::atomic<uint64_t>& changed,
                          uint64_t mask) override;

  // Main thread: ids run 0, 1, ... up to 65535 and on from 0 again, passing
  // over those still registered (a client's identifiers carry its id in
  // their high 16 bits). kAllClients, and nothing registered, while
  // kMaxClients are.
  uint32_t registerClient(CParamInterfaceClientConnectorUni* connector);
  // Main thread: forgets the client and frees its undelivered blocks.
  void unregisterClient(uint32_t clientId);

  static CObject* createObject();

  static constexpr uint32_t kMaxClients = 65536;

private:
  using CClientMap = CMap<uint32_t, CParamInterfaceClientConnectorUni*>;

  // Caller holds queueLock. sendBaseData's routing.
  void queueFor(uint32_t clientId, CByteBuffer& block);

  uint32_t lastClientId = 0xFFFFFFFFu;
  // Guarded by queueLock, like lastClientId.
  CClientMap clients;
};

class CParamInterfaceClientConnectorUni : public CParamInterfaceClientConnector
{
public:
  CParamInterfaceClientConnectorUni() = default;
  ~CParamInterfaceClientConnectorUni() override = default;

  // Finds the object named by "base-connector" from the editor root, or from
  // the instance object that the root's "BaseConnectorRootPtr" leads to, and
  // registers with it. On failure the connector stays without base
  // connector: it then delivers nothing and every send fails.
  [[nodiscard]] CError* init() override;
  // Unregisters from the base connector, then leaves the parent.
  void detach() override;

  bool sendClientData(CByteBuffer& block) override;
  [[nodiscard]] CError* pullBaseData() override;

  // Attribute "fps": the first value makes the child "timer" from the
  // run-time template named by "timer-tag"; later ones retune it.
  [[nodiscard]] virtual CError* attrFps(CAttrValue& value);
  // Event "timer", raised by the timer's "tick".
  [[nodiscard]] virtual CError* onTimer();

  CParamInterfaceBaseConnectorUni* getBaseConnector() const { return baseConnector; }
  CObject* getTimer() const { return timer; }

  static CObject* createObject();
  // The base class's entries, then the attribute "fps" and the event "timer".
  static void initObjectClass(CObjectClass* record);

private:
  friend class CParamInterfaceBaseConnectorUni;

  [[nodiscard]] static CError* bindFps(CObject* object, CAttrValue& value);
  [[nodiscard]] static CError* bindTimer(CObject* object);

  CParamInterfaceBaseConnectorUni* baseConnector = nullptr;
  // Owned by the tree, as this object's child.
  CObject* timer = nullptr;
};

} // namespace zan
