#pragma once
// The transport between the two ends of the parameter interface. A message
// is one block: its name as a framework string, then its payload. Handing a
// block to a connector moves it (the sender's buffer is left empty).
//
// Client to base is synchronous: the client's connector runs the message on
// the base at once, on the main thread. Base to client is queued: the base
// sends from any thread into a queue per client, and each client's
// connector drains its queue on the main thread from a timer.
//
// Lock order: base mutex, then the base's message mutex, then queueLock;
// on the client side the client mutex, then the client's message mutex. The
// base side never takes a client-side lock.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/List.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Platform/UnfairLock.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>

namespace zan {

class CMemoryReader;
class CParamInterfaceBase;
class CParamInterfaceClient;

// Message blocks, oldest first. Taking the oldest moves no other block, and
// every block carries a serial (how many were queued before it), so a drain
// can stop at the blocks that were there when it began.
class CMessageQueue
{
public:
  CMessageQueue() = default;
  CMessageQueue(const CMessageQueue&) = delete;
  CMessageQueue& operator=(const CMessageQueue&) = delete;

  // Moves the block in; a block of size 0 is not queued.
  void push(CByteBuffer& block);
  // Moves the oldest block into out (whose old content is released); false
  // when none waits, or when the oldest was queued at or after the serial
  // before.
  bool takeFirst(CByteBuffer& out, uint64_t before = UINT64_MAX);
  const CByteBuffer* first() const;

  int32_t count() const { return int32_t(mPushed - mTaken); }
  bool isEmpty() const { return mPushed == mTaken; }
  // The serial the next block will get.
  uint64_t endSerial() const { return mPushed; }

  CList<CByteBuffer>::Iterator begin() const { return mBlocks.begin(); }
  CList<CByteBuffer>::Iterator end() const { return mBlocks.end(); }

private:
  CList<CByteBuffer> mBlocks;
  uint64_t mPushed = 0;
  uint64_t mTaken = 0;
};

class CParamInterfaceBaseConnector : public CObject
{
public:
  // As a destination: every registered client. Never a live client id.
  static constexpr uint32_t kAllClients = 0xFFFFFFFFu;

  CParamInterfaceBaseConnector();
  ~CParamInterfaceBaseConnector() override;

  // Main thread: the base's init registers it, its teardown clears it.
  void setBase(CParamInterfaceBase* base);

  // Any thread: queues the block for one client, or for every registered
  // client with kAllClients. A block of size 0 is never queued.
  virtual void sendBaseData(uint32_t clientId, CByteBuffer& block) = 0;
  // Any thread: as sendBaseData, but only while none of mask's bits is set
  // in changed, read under queueLock; false, the block left with the
  // caller, when one is. A sender that sets its bit before it queues thus
  // keeps a copy older than its message from being queued after it.
  virtual bool sendBaseDataUnless(uint32_t clientId, CByteBuffer& block, const std::atomic<uint64_t>& changed,
                                  uint64_t mask) = 0;
  // Main thread, at the start of a drain: the base sends the values the
  // audio thread changed, which it only marked there.
  void sendAudioThreadChanges();
  // Main thread: runs one client message on the base; the base's report,
  // "No base object defined." without a base, or "Unknown event ..." for a
  // name the base does not handle.
  [[nodiscard]] virtual CError* processClientData(CMemoryReader& message);

  // Any thread: moves the client's oldest block into out (whose old content
  // is released); false when none waits.
  bool takeClientData(uint32_t clientId, CByteBuffer& out);
  // Any thread: the same, but only a block queued before mark, which
  // getQueueMark gave.
  bool takeClientData(uint32_t clientId, CByteBuffer& out, uint64_t mark);
  // Any thread: marks the end of the client's queue as it is now.
  uint64_t getQueueMark(uint32_t clientId);
  // Any thread: the size of the client's oldest block, 0 when none waits.
  uint32_t getPendingSize(uint32_t clientId);
  // Any thread: how many blocks wait for the client.
  int32_t getPendingCount(uint32_t clientId);

protected:
  // Caller holds queueLock. Appends a new buffer holding the block to the
  // client's queue, made on first use.
  void pushClientData(uint32_t clientId, CByteBuffer& block);
  // Caller holds queueLock. Frees the client's queue with its blocks.
  void dropClientQueue(uint32_t clientId);

  // Guards clientQueues (and the Uni connector's registrations); held only
  // for map and array work and block copies, never while calling out.
  CUnfairLock queueLock{"connector queue spin lock"};
  // A queue stays, possibly empty, until its client is unregistered.
  CMap<uint32_t, CMessageQueue> clientQueues;
  // Guards base.
  pthread_mutex_t baseMutex;
  CParamInterfaceBase* base = nullptr;
};

class CParamInterfaceClientConnector : public CObject
{
public:
  CParamInterfaceClientConnector();
  ~CParamInterfaceClientConnector() override;

  // Subscribes itself to its own "process-base-data-proxy", handled by
  // "process-base-data", so deliveries run on the tree's thread.
  [[nodiscard]] CError* init() override;

  // Main thread: the client's init registers it and takes the client id.
  uint32_t setClient(CParamInterfaceClient* client);
  void unsetClient();

  // Main thread: runs the message on the base before returning; true when
  // the base reported no failure. The block is left as it was.
  virtual bool sendClientData(CByteBuffer& block) = 0;
  // Main thread: delivers the blocks queued for this client, oldest first:
  // those queued when it began, so what the deliveries queue meanwhile waits
  // for the next pass. A delivery may drain again (a bridge's setter does).
  [[nodiscard]] virtual CError* pullBaseData();
  // Handler of "process-base-data": runs the mailbox's messages on the
  // client, stopping at the first failure; the mailbox is emptied either way.
  [[nodiscard]] virtual CError* onProcessBaseData();

  // Moves the block into the mailbox and raises "process-base-data-proxy";
  // a failed delivery is printed to the console.
  void postBaseData(CByteBuffer& block);

  uint32_t getClientId() const { return clientId; }

  // "release-child-bridged" and "process-base-data".
  static void initObjectClass(CObjectClass* record);

protected:
  uint32_t clientId = 0;
  // Guards client.
  pthread_mutex_t clientMutex;
  CParamInterfaceClient* client = nullptr;
  // Guards batch, the one-slot mailbox.
  CUnfairLock batchLock{"connector batch spin lock"};
  CMessageQueue* batch = nullptr;

private:
  [[nodiscard]] static CError* bindProcessBaseData(CObject* object);
  static void freeBatch(CMessageQueue* taken);
};

} // namespace zan
