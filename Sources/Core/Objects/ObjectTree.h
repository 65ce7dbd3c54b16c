#pragma once
// The record shared by the objects of one root tree: a process-unique
// instance number, the object-id counter and the listener registry. Trees are
// found by instance number through the tree registry.
//
// Listeners subscribe to (sender full name, event) pairs. Lock order: a
// sender record's recursive mutex may be held while the registry mutex is
// taken, never the other way round; handlers run with their sender's mutex
// held, so they may raise, subscribe and unsubscribe on their own thread.

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Objects/AttrValue.h"
#include "Sources/Core/Runtime/CheckedObject.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Objects/ObjectClass.h"
#include "Sources/Platform/UnfairLock.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>

namespace zan {

class CObjectTree : public CCheckedObject
{
public:
  // Takes the next instance number and enters the tree in the registry.
  CObjectTree();
  // Leaves the registry.
  ~CObjectTree();
  CObjectTree(const CObjectTree&) = delete;
  CObjectTree& operator=(const CObjectTree&) = delete;

  // A pool block; null when out of memory.
  static CObjectTree* create();
  static void destroy(CObjectTree* tree);

  uint32_t getInstanceNumber() const { return mInstanceNumber; }
  // The current id, then counts on; any thread.
  uint32_t takeObjectId();

  // Pass the result on only while the tree is known to live.
  static CObjectTree* findByInstance(uint32_t instanceNumber);
  // Dispatches, always posted, through the listeners of the tree with that
  // instance number, holding the registry's lock throughout so the tree
  // cannot go meanwhile. Success, doing nothing, when the tree is gone.
  [[nodiscard]] static CError* notifyInstance(uint32_t instanceNumber, const CString& senderName,
                                              const CString& eventName, CAttrList& parameters);
  // Forgets every registered tree; at unload, when no tree is left alive.
  static void clearRegistry();

  // Listener registry --------------------------------------------------------

  struct CListener
  {
    CEventHandler handler;
    CString handlerName; // sent as "listener-proc"
  };
  // Keyed by the listener's address.
  using CListenerMap = CMap<CObject*, CListener>;

  // A direct call waiting for the drain of the dispatch that queued it.
  struct CQueuedCall
  {
    CObject* listener;
    CPlainEventHandler plain;
    CParamEventHandler withParams;
    uint8_t form;
    uint8_t done; // ran or cancelled
    pthread_t thread;
    const void* dispatch; // the queuing dispatch; only its drain runs the call
  };

  struct CSender
  {
    explicit CSender(const CString& name);
    ~CSender();
    CSender(const CSender&) = delete;
    CSender& operator=(const CSender&) = delete;

    CString key;
    pthread_mutex_t mutex;
    std::atomic<uint32_t> useCount; // listener records plus operations at work
    CMap<CString, CListenerMap> events;
    CArray<CQueuedCall> queue;
    int32_t readIndex; // first record not yet consumed
  };

  // Any thread; the caller is the listener's own thread.
  void addListener(CObject* listener, const CString& handlerName, const CString& senderName, const CString& eventName,
                   const CEventHandler& handler);
  void removeListener(CObject* listener, const CString& senderName, const CString& eventName);
  // Listeners whose bridge runs on this thread are called before it returns
  // (unless alwaysPost); the others get the event posted through their
  // bridge. Sets "sender" and "event-name" when anyone listens; with
  // privateParameters (a set nobody but the listeners sees) only when a
  // listener reads them, a posted one or one that takes parameters.
  [[nodiscard]] CError* dispatch(const CString& senderName, const CString& eventName, CAttrList& parameters, bool alwaysPost,
                                 bool privateParameters = false);

  // Sender records alive; for tests.
  uint32_t countSenders();

private:
  // Found (or made when create is set) and counted in; null when absent.
  CSender* acquireSender(const CString& senderName, bool create);
  void releaseSender(CSender* sender);
  // Marks the dispatch's calls still queued done and shrinks the queue;
  // under the sender's mutex.
  static void cancelQueued(CSender* sender, const void* dispatch);
  static void compactQueue(CSender* sender);

  uint32_t mInstanceNumber;
  CUnfairLock mIdLock{"object tree id spin lock"};
  uint32_t mNextObjectId;
  pthread_mutex_t mRegistryMutex;
  CMap<CString, CSender*> mSenders;
};

} // namespace zan
