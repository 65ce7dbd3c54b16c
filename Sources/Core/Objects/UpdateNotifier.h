#pragma once
// The observer pair for data that changes outside the object trees' events.
// A listener is filed under one key of one notifier; notify calls every
// listener of the update's key on the notifying thread. Either side may be
// destroyed first: the process-wide table of live notifiers (64 stripes
// chosen by a hash of the address) lets a listener see whether its notifier
// still exists before touching it.
//
// Lock order: listener mutex, stripe mutex, notifier mutex.

#include "Sources/Core/Runtime/CheckedObject.h"
#include "Sources/Core/Runtime/Map.h"

#include <cstdint>
#include <pthread.h>

namespace zan {

class CUpdateListener;

// The record passed to notify: the second word is the key; the first (here
// the changer) and anything a derived record adds are the notifier's own. A
// null record stands for key 0.
struct CUpdate
{
  const void* sender;
  uint64_t key;
};

// The live-notifier table. Start-up creates it before the first notifier
// and destroys it after the last.
constexpr uint32_t kLiveNotifierStripes = 64;
void createLiveNotifierTable();
void destroyLiveNotifierTable();
uint32_t getNotifierStripe(uintptr_t address);

class CUpdateNotifier : public CCheckedObject
{
public:
  // mutexName: its mutex's name in the lock lists of tests.
  explicit CUpdateNotifier(const char* mutexName = "update notifier mutex");
  virtual ~CUpdateNotifier();
  CUpdateNotifier(const CUpdateNotifier&) = delete;
  CUpdateNotifier& operator=(const CUpdateNotifier&) = delete;

  // The key a listener asking for `requested` is filed under.
  virtual uint64_t getUpdateKey(uint64_t requested);

  // Calls onUpdate of every listener of the update's key, in address order,
  // with this notifier's mutex held.
  void notify(const CUpdate* update);

  void addListener(CUpdateListener* listener, uint64_t key);
  void removeListener(CUpdateListener* listener, uint64_t key);

  // True while the notifier is in the live table.
  static bool isLive(const CUpdateNotifier* notifier);
  // Listeners filed under key; for tests.
  uint32_t countListeners(uint64_t key);

protected:
  // Leaves the live table and unlinks every listener. A derived notifier
  // calls it first in its destructor, so no listener reaches a half-destroyed
  // object through getUpdateKey; later calls do nothing.
  void retire();

private:
  using CListenerSet = CMap<uintptr_t, uint8_t>;

  pthread_mutex_t mMutex;
  CMap<int64_t, CListenerSet> mKeys;
  uint8_t mRetired;
};

class CUpdateListener : public CCheckedObject
{
public:
  CUpdateListener();
  // Unlinks from a live notifier. A derived listener must call detach() in
  // its own destructor: by the time this one runs, a concurrent notify would
  // call a half-destroyed object.
  virtual ~CUpdateListener();
  CUpdateListener(const CUpdateListener&) = delete;
  CUpdateListener& operator=(const CUpdateListener&) = delete;

  // On the notifying thread, with the notifier's mutex held.
  virtual void onUpdate(const CUpdate* update) = 0;

  // Links to notifier under the key it gives for requested, undoing any
  // earlier link; null unlinks. A notifier that is not live files nothing.
  void setNotifier(CUpdateNotifier* notifier, uint64_t requested);
  // Forgets the notifier without touching its sets.
  void clearNotifier();
  // Unlinks; waits for a notify in progress on the notifier to finish.
  void detach() { setNotifier(nullptr, 0); }

  CUpdateNotifier* getNotifier();
  uint64_t getKey();

private:
  friend class CUpdateNotifier;

  pthread_mutex_t mMutex;
  CUpdateNotifier* mNotifier;
  uint64_t mKey;
};

// A listener that works for an owner object.
template <class Owner>
class COwnedUpdateListener : public CUpdateListener
{
public:
  explicit COwnedUpdateListener(Owner* owner) : mOwner(owner) {}
  ~COwnedUpdateListener() override { detach(); }

  Owner* getOwner() const { return mOwner; }

private:
  Owner* mOwner;
};

// The base of listeners that follow one item of an application data store.
template <class Owner>
class CAppDataListener : public COwnedUpdateListener<Owner>
{
public:
  explicit CAppDataListener(Owner* owner) : COwnedUpdateListener<Owner>(owner) {}
};

} // namespace zan
