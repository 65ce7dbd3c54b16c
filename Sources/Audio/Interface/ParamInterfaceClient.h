#pragma once
// The user-interface end of the parameter interface: one per open editor,
// main thread only. Messages from the base arrive through the client
// connector's mailbox, each run as an event of this object while the
// connector holds its client mutex and this object's msgMutex, with
// msgReader aimed at the payload. Messages to the base run on the base at
// once, before the sending call returns.
//
// The class has no object type of its own: the editor's tree makes one of
// its subclasses, which add the message handlers to the class table.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Streams/MemoryReader.h"

#include <pthread.h>

namespace zan {

class CParamInterfaceClientConnector;
class CWriteSeqBuffer;

class CParamInterfaceClient : public CObject
{
public:
  CParamInterfaceClient();
  ~CParamInterfaceClient() override;

  // Finds the connector named by "client-connector", registers with it and
  // takes the client id it hands out.
  [[nodiscard]] CError* init() override;
  // Leaves the connector: later messages for this client are discarded there.
  void detachListeners() override;

  // Runs the message written so far on the base; message is left empty.
  // False when the base reported a failure or no connector is known.
  bool sendToBase(CWriteSeqBuffer& message);

  uint32_t getClientId() const { return clientId; }
  CParamInterfaceClientConnector* getClientConnector() const { return clientConnector; }

  // The class table of the plain object; subclasses add their messages.
  static void initObjectClass(CObjectClass* record);

  pthread_mutex_t msgMutex;
  // The payload of the base message being handled.
  CMemoryReader msgReader;

protected:
  uint32_t clientId = 0;
  CParamInterfaceClientConnector* clientConnector = nullptr;
};

} // namespace zan
