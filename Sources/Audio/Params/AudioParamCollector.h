#pragma once
// "audio:param-collector": the named set of one instance's parameters. It
// makes a parameter the first time anyone asks for its name, is the notifier
// every parameter listener registers with (keyed by the parameter's
// address), counts open parameter locks and registry operations and delivers
// the host notifications posted meanwhile when the outermost one ends on the
// host thread with no framework lock held (else whoever speaks for the host
// delivers them later on that thread), owns
// the pool of audio watch records, the audio change queue, the name-remap
// table of the process graph and the shared parameters that mirror a
// parameter into an application data store.
//
// Locks: mFilterMutex (recursive) is held by every lock of a filter source
// (ranked above the parameter mutexes); mMutex (recursive) guards the
// parameter map, the remap table, the shared parameters and the initialised flag; mSpin the update counters and
// the pending notifications; mWatchSpin the watch pool and every watch list;
// the environment's spin lock the audio change queue; mLookaheadMutex the
// look-aheads waiting for a batch's hand-over. Spin locks are held
// for a few instructions and never while waiting for another lock.

#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamChangeList.h"
#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/UpdateNotifier.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Platform/LockNames.h"
#include "Sources/Platform/UnfairLock.h"

#include <cstdint>
#include <mutex>
#include <pthread.h>

namespace zan {

class CAudioEnv;
class CAudioExtParamHostBridge;
class CAudioParamLookahead;
class CAudioParamRegistry;

class CAudioParamCollector : public CObject, public CUpdateNotifier
{
public:
  class CSharedParam;

  CAudioParamCollector();
  ~CAudioParamCollector() override;

  static CObject* createObject();
  // Resolves the required "env" (a CAudioEnv).
  [[nodiscard]] CError* init() override;

  // Parameters ---------------------------------------------------------------

  // The parameter of that name, made when missing; never null.
  CAudioParam* findParam(const CString& name);
  // findParam of the name after the remap chain. A chain that comes back
  // on itself stops after as many links as the table has entries.
  CAudioParam* findRemappedParam(const CString& name);
  // True when the table maps the name to another one.
  bool isParamRemapped(const CString& name);
  // One more use of a remapping (the target replaces an earlier one).
  void addRemapUse(const CString& name, const CString& target);
  // One use less; the entry goes at 0. An unknown name does nothing.
  void removeRemapUse(const CString& name);

  // Attaches a parameter made elsewhere under name and offers it like
  // findParam; false when the name is taken.
  bool addParam(CAudioParam* param, const CString& name);
  // Once, after the instance is built: the parameters made so far are
  // offered to the registries, then each registry runs its start-up step;
  // from then on new parameters are offered at once.
  void bindAllParams();
  bool isInitialised();

  CAudioEnv* getEnv() const { return mEnv; }

  // Registries, ordered by the length of their hierarchy prefix, then as
  // they joined.
  void addRegistry(CAudioParamRegistry* registry);
  void removeRegistry(CAudioParamRegistry* registry);
  CAudioParamRegistry* findRegistry(const CString& fullName);

  // The filter mutex (recursive, counted in CHeldLocks): every lock of a
  // filter source takes it before the parameter's mutex.
  void lockFilters();
  void unlockFilters();

  // Shared parameters: the parameter follows the store's item under
  // dataName, and the item follows the parameter's own changes.
  void addSharedParam(const CString& paramName, CAppData* store, const CString& dataName);

  // Updates and host notifications -----------------------------------------

  // Counters raised before a parameter lock or registry operation takes its
  // own mutex.
  void beginParamUpdate();
  void beginRegistryUpdate();
  // n 0 ends a parameter lock, 1 a registry operation. Ending the outermost
  // one delivers the pending host notifications, also those posted during
  // delivery, when this thread may speak to the host (mayDeliverHere).
  void endUpdate(int32_t n);
  void postHostNotification(CAudioExtParamHostBridge* listener, uint32_t index, double value);
  // A gesture's start or end for the host, delivered with the values in
  // post order; without an update open it is delivered at once where the
  // thread may speak to the host.
  enum class EHostGesture
  {
    kBegin,
    kEnd,
  };
  void postHostGesture(CAudioExtParamHostBridge* listener, uint32_t index, EHostGesture gesture);
  // The current program changed: listener->programChanged() in post order.
  void postHostProgramChange(CAudioExtParamHostBridge* listener);
  // The one thread that may call the host from now on (the host's main
  // thread). Unset, any thread that ends the outermost update delivers.
  void setHostThread(pthread_t thread);
  // True on the host thread with no framework lock held, or while no host
  // thread is set.
  bool mayDeliverHere();
  // Host thread, no framework lock held: delivers what is pending, in post
  // order, until nothing is (a second caller meanwhile returns at once).
  void deliverHostNotifications();
  bool hasPendingHostNotifications();
  // The host side is going away: drops what is pending and every later post.
  void closeHostNotifications();
  // Notifications the audio thread could neither queue nor fold into the
  // pending ones (the reserved lists full until the host thread took them).
  int32_t droppedHostNotifications();

  // Watch pool ---------------------------------------------------------------

  // Links a pool record at the tail of param's list and fills it; its
  // group mask gets its first value from param's audio values.
  CAudioParamWatch* addWatch(CAudioParam* param, uint8_t* changed, uint32_t* groupMask, int32_t group,
                             int32_t element);
  void removeWatch(CAudioParamWatch* watch);

  // Audio change queue -------------------------------------------------------

  // A copy of set for the audio side: applied at once with applyNow (no
  // lock), else queued; while processing is stopped it merges into the
  // queue's record of the same parameter and group where it can.
  void queueAudioChange(CAudioParam* param, const CAudioParamValueSet& set, bool applyNow);
  // Hands a batch to the queue in one step, after the look-aheads that
  // changes of a batch deferred have done their work; *list is null
  // afterwards when the batch became the queue, else empty.
  void queueChangeList(CAudioParamChangeList** list);
  // A look-ahead whose work waits for the next batch's hand-over (once, however
  // often it is deferred meanwhile); forgetLookahead takes it off that list.
  void deferLookahead(CAudioParamLookahead* lookahead);
  void forgetLookahead(CAudioParamLookahead* lookahead);
  // The queue, left absent. The caller holds the environment's spin lock.
  CAudioParamChangeList* takeAudioQueue();
  // Not on the audio thread: count more blocks for the records and lists
  // the audio thread makes (inside a CAudioThreadScope), which come from
  // them while any is left.
  void stockAudioRecords(int32_t count);
  // Not on the audio thread: keeps lists for count host notifications
  // ready, so that an update ending on the audio thread neither takes
  // nor gives back memory for them.
  void reserveHostNotifications(int32_t count);
  // Audio thread: writes every record into its parameter's audio values and
  // raises the matching watches. Takes no lock and allocates nothing for
  // float changes of steady size.
  static void applyAudioChanges(const CAudioParamChangeList* list);
  // One value set into param's audio values, then its watches.
  static void applyAudioChange(CAudioParam* param, const CAudioParamValueSet& set);

private:
  struct CRemap
  {
    CString target;
    uint32_t uses = 0;
  };
  struct CHostNotification
  {
    enum EKind : uint8_t
    {
      kPerform,
      kBegin,
      kEnd,
      kProgram,
    };
    CAudioExtParamHostBridge* listener;
    uint32_t index;
    double value;
    EKind kind;
  };
  // Off the audio thread a full list is replaced by a larger one made
  // outside mSpin; on it the post goes to postWithoutGrowing.
  void postHost(const CHostNotification& entry);
  // The audio thread's post: into reserved room or folded, never allocated.
  // Under mSpin.
  void postWithoutGrowing(const CHostNotification& entry);
  using CNotifications = CArray<CHostNotification, 2>;
  static CNotifications* makeNotifications(int32_t capacity);
  static void freeNotifications(CNotifications* list);

  static constexpr int32_t kWatchBlock = 256;

  // Enumerated registries first, the first claim wins; else every other
  // registry may claim it. Under mMutex.
  void offerParam(const CString& name, CAudioParam* param);
  void rebuildRegistryList();

  bool mInitialised = false;
  CAudioEnv* mEnv = nullptr;
  CAudioParamChangeList* mQueue = nullptr;
  // Look-aheads waiting for a batch's hand-over, linked through their own
  // records; the mutex is held while their work runs.
  CNamedMutex mLookaheadMutex{"collector look-ahead mutex"};
  CAudioParamLookahead* mDeferred = nullptr;
  // Blocks for the audio thread's records and lists; freed with the collector.
  CAtomicLifo mAudioRecords;
  pthread_mutex_t mMutex;
  pthread_mutex_t mFilterMutex;
  CMap<CString, CAudioParam> mParams;
  CUnfairLock mWatchSpin{"collector watch pool spin lock"};
  CArray<CAudioParamWatch*> mWatchBlocks;
  CAudioParamWatch* mFreeWatches = nullptr;
  CNotifications* mPending = nullptr;
  // Delivered lists kept for the next updates (two: one may fill while
  // the other is delivered). Under mSpin.
  static constexpr int32_t kSpareNotifications = 2;
  CNotifications* mSpare[kSpareNotifications] = {};
  int32_t mSpareCount = 0;
  bool mDelivering = false; // under mSpin
  bool mHostClosed = false;  // under mSpin
  bool mHasHostThread = false;
  pthread_t mHostThread{};
  int32_t mDroppedHostNotifications = 0;
  int32_t mRegistryUpdates = 0;
  int32_t mParamUpdates = 0;
  CUnfairLock mSpin{"collector update spin lock"};
  CMap<CString, CRemap> mRemaps;
  CArray<CSharedParam*> mShared;
  CMap<uint32_t, CArray<CAudioParamRegistry*>> mRegistryGroups;
  CArray<CAudioParamRegistry*> mRegistries;
};

// A parameter mirrored into an application data store.
class CAudioParamCollector::CSharedParam : public CUpdateListener
{
public:
  // Follows the store's item through its owner.
  class CDataListener : public CAppDataListener<CSharedParam>
  {
  public:
    explicit CDataListener(CSharedParam* owner) : CAppDataListener<CSharedParam>(owner) {}
    void onUpdate(const CUpdate* update) override;
  };

  CSharedParam(CAudioParamCollector* collector, const CString& paramName, CAppData* store, const CString& dataName);
  ~CSharedParam() override;

  // The parameter changed: element 0 of group 0 to the store, unless this
  // entry made the change. The write waits until the changing thread holds
  // no framework lock: the store's notification locks the parameters of
  // the other instances under its notifier mutex.
  void onUpdate(const CUpdate* update) override;
  // The stored value (or the default text) into the parameter.
  void loadValue(CAudioParamLock* outer);

private:
  class CWriteOrder;
  class CPendingWrite;

  CDataListener mDataListener;
  CWriteOrder* mWriteOrder = nullptr;
  CAudioParam* mParam = nullptr;
  CAppData* mStore = nullptr;
  CString mDataName;
  CString mDefaultText;
};

} // namespace zan
