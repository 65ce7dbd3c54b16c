#pragma once
// The audio-side end of the parameter interface of one plug-in instance.
// Client messages reach it only through its base connector, which runs each
// one as an event of this object on the main thread while holding msgMutex,
// with msgReader aimed at the message's payload. Its own messages to the
// clients go out through the same connector, from any thread.
//
// The class has no object type of its own: the instance's tree makes one of
// its subclasses, which add the message handlers to the class table.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Streams/MemoryReader.h"

#include <pthread.h>

namespace zan {

class CParamInterfaceBaseConnector;
class CWriteSeqBuffer;

class CParamInterfaceBase : public CObject
{
public:
  CParamInterfaceBase();
  ~CParamInterfaceBase() override;

  // Finds the connector named by "base-connector" and registers with it.
  [[nodiscard]] CError* init() override;
  // Unhooks from the connector: a client message after this is refused there.
  void detachListeners() override;

  // Any thread: the message written so far goes to that client (or to every
  // client with CParamInterfaceBaseConnector::kAllClients); message is left
  // empty. Nothing is sent before init found the connector.
  void sendToClient(uint32_t clientId, CWriteSeqBuffer& message);

  CParamInterfaceBaseConnector* getBaseConnector() const { return baseConnector; }

  // The class table of the plain object; subclasses add their messages.
  static void initObjectClass(CObjectClass* record);

  // Held, together with the connector's base mutex, while a client message
  // runs; the audio interface base's own senders take it too.
  pthread_mutex_t msgMutex;
  // The payload of the client message being handled.
  CMemoryReader msgReader;

protected:
  CParamInterfaceBaseConnector* baseConnector = nullptr;
};

} // namespace zan
