#pragma once
// One parameter of a plug-in instance: a slot of the instance's collector
// holding the current values, the defaults and the copy the audio thread
// reads. Every change goes through setValues, which writes the current
// values, hands a copy to the audio side, tells the listeners filed with
// the collector under the parameter's address, all under the parameter's
// lock. Look-aheads watching the parameter run before the copy leaves.
//
// Threads: any thread may change a parameter; the recursive mutex
// serialises them, and code called back from a change (listeners) passes on
// the lock it received so it never waits on itself. Lock order: the
// collector's filter mutex (taken first by every lock of a filter source,
// since a filter run locks the filter's other parameters), parameter mutex,
// then the collector notifier's mutex, then the environment's spin lock. The audio values storage and the watch flags belong to the audio
// thread (written by CAudioParamCollector::applyAudioChanges).

#include "Sources/Audio/Params/AudioParamStorage.h"
#include "Sources/Core/Objects/UpdateNotifier.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/StringArray.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>

namespace zan {

class CAudioParam;
class CAudioParamChangeList;
class CAudioParamCollector;
class CAudioParamFilter;
class CAudioParamInfo;
class CAudioParamLookahead;
class CAudioParamRegistry;
class CAudioParamUndoData;

// A parameter lock on the caller's stack. Without an outer lock it raises
// the collector's parameter-level update counter and takes the mutex; with
// one it joins the outermost lock and takes nothing. Released by unlock or
// the destructor, whichever comes first.
class CAudioParamLock
{
public:
  CAudioParamLock(CAudioParam* param, CAudioParamLock* outer);
  ~CAudioParamLock() { unlock(); }
  CAudioParamLock(const CAudioParamLock&) = delete;
  CAudioParamLock& operator=(const CAudioParamLock&) = delete;

  // The lock's own release ends the collector's update (which may deliver
  // the pending host notifications); a joined lock does nothing.
  void unlock();

  CAudioParam* param;
  CAudioParamLock* outer;
  // The collector's filter mutex is held too (param is a filter source).
  bool filterGate = false;
};

// What travels with a change. batch: audio-side copies go there instead of
// the queue; applyNow (without batch): the audio values are written at once,
// only where no block can run meanwhile.
struct CAudioParamChangeContext
{
  CAudioParamUndoData* undoData = nullptr;
  CAudioParamChangeList* batch = nullptr;
  bool applyNow = false;
};

// Handed to the listeners of a parameter; sender is the changer, key the
// parameter. Valid only during the call.
struct CAudioParamUpdate : CUpdate
{
  CAudioParam* param;
  const CAudioParamValueSet* valueSet;
  CAudioParamLock* lock;
  CAudioParamChangeContext* context;
};

// An audio-side change watch; records come from the collector's pool.
struct CAudioParamWatch
{
  CAudioParam* param;
  uint8_t* changed;
  uint32_t* groupMask;
  int32_t group;   // -1: every group
  int32_t element; // -1: every element
  CAudioParamWatch* previous;
  CAudioParamWatch* next; // also the pool's free list
  void* ownerLink;        // the watcher's own chain
};

class CAudioParam : public CCheckedObject
{
public:
  CAudioParam();
  ~CAudioParam();
  CAudioParam(const CAudioParam&) = delete;
  CAudioParam& operator=(const CAudioParam&) = delete;

  // The collector makes a new slot its own once.
  void attach(CAudioParamCollector* collector, const CString* name);

  // The hub of every change (see the header comment); context never null.
  void setValues(const CAudioParamValueSet& set, CAudioParamLock* outer, CAudioParamChangeContext* context);
  // Float parameters: the group holds exactly one element of one value.
  void setValue(uint32_t group, const void* changer, CAudioParamLock* outer, double value);
  // String (data type 1) and raw (2) parameters: one element as a new item.
  void setString(uint32_t group, uint32_t element, const CString& text, const void* changer, CAudioParamLock* outer,
                 CAudioParamChangeContext* context);
  void setRaw(uint32_t group, uint32_t element, CByteBuffer& bytes, const void* changer, CAudioParamLock* outer,
              CAudioParamChangeContext* context);
  // The text of a string parameter's value; takes no lock.
  CString getString(int32_t group, int32_t element);
  // Back to the defaults: group < 0 every group, element -1 a whole group,
  // else one element (with useFirstDefault the default of group 0,
  // element 0).
  void reset(int32_t group, int32_t element, CAudioParamLock* outer, CAudioParamChangeContext* context,
             bool useFirstDefault);
  // Binds a description (not owned) and loads its defaults; an equal one
  // bound already changes nothing.
  void setInfo(const CAudioParamInfo* info, CAudioParamLock* outer, CAudioParamChangeContext* context);

  // State blobs: the description's full name, then the storage record of
  // every group (group -1) or of one. Errors are printed, not reported.
  void save(CByteBuffer& blob, CAudioParamLock* outer, int32_t group);
  // A blob back: as defaults, or as current values of every group (group
  // -1), of one group (9999: the whole layout) or of one element. The
  // record is read whole before anything changes, so a report leaves
  // values, defaults, audio side, listeners and undo entry as they were.
  [[nodiscard]] CError* load(const CByteBuffer& blob, CAudioParamLock* outer, bool asDefaults,
                             CAudioParamChangeContext* context, int32_t group, int32_t element, bool truncate);
  // The blob read as load would read it, changing nothing; load's report.
  [[nodiscard]] CError* checkBlob(const CByteBuffer& blob, CAudioParamLock* outer);
  // The selection set from the base values where a preset has no entry.
  void resetToBase(int32_t group, int32_t element, bool truncate, CAudioParamLock* outer,
                   CAudioParamChangeContext* context);
  // Binds an unbound parameter to the definition its name leads to through
  // the (instance prefix, definition prefix) pairs, taken two strings at a
  // time; true when bound.
  bool ensureInfo(const CStringArray& pairs, CAudioParamLock* outer, CAudioParamChangeContext* context);

  // Appends a filter, run after every later change in the order added, and
  // runs it at once for the base values and every group (when bound). The
  // caller holds lock on this parameter.
  void addFilter(CAudioParamFilter* filter, CAudioParamLock* lock);
  // An attached filter's destructor leaves the list this way.
  void removeFilter(CAudioParamFilter* filter, CAudioParamLock* lock);
  // From now on every lock of this parameter takes the collector's filter
  // mutex first. Called before the parameter's lock is taken to attach a
  // filter; never undone.
  void markFilterSource() { mFilterSource.store(true, std::memory_order_release); }
  // Look-aheads run (onChange) by every later change before its copy leaves
  // for the audio side; the caller's lock on this parameter or none.
  void addLookahead(CAudioParamLookahead* lookahead, CAudioParamLock* lock);
  void removeLookahead(CAudioParamLookahead* lookahead, CAudioParamLock* lock);
  // The registries that store this parameter and name their presets; once
  // each. Guarded by the registry-list mutex.
  void addRegistry(CAudioParamRegistry* registry);
  void removeRegistry(CAudioParamRegistry* registry);
  // After a user edit: the preset name of each of those registries reads
  // "User" (group g of the name parameter, recorded into undoData).
  void markPresetNameUser(CAudioParamLock* lock, int32_t group, CAudioParamUndoData* undoData);
  CAudioParamRegistry* getSelectorRegistry() const { return mSelector; }

  // Registers a watch; *values gets the audio values storage and *groupMask
  // its first value. Done where processes are made, never on the audio
  // thread while it applies changes.
  CAudioParamWatch* addAudioWatch(const CAudioParamStorage** values, uint8_t* changed, uint32_t* groupMask,
                                  int32_t group, int32_t element);
  void removeAudioWatch(CAudioParamWatch* watch);

  // The value of (group, element) by the reading rule: the element when it
  // exists, else base element e (or 0), 0.0 before a layout.
  static double readValue(const CAudioParamStorage& storage, int32_t group, int32_t element);

  CAudioParamCollector* getCollector() const { return mCollector; }
  const CString& getName() const { return *mName; }
  const CAudioParamInfo* getInfo() const { return mInfo; }
  // Under the parameter lock.
  const CAudioParamStorage& getValues() const { return mValues; }
  const CAudioParamStorage& getDefaults() const { return mDefaults; }
  // Audio thread (or applyNow writers).
  const CAudioParamStorage& getAudioValues() const { return mAudioValues; }
  CAudioParamStorage& audioValues() { return mAudioValues; }
  CAudioParamWatch* firstWatch() const { return mWatchHead; }

private:
  friend class CAudioParamLock;
  friend class CAudioParamCollector; // links watch records under its pool lock

  // setValues of a set starting behind the group's end: a widened copy
  // filled from the base values goes through in its place.
  void setWidened(const CAudioParamValueSet& set, uint32_t groupCount, CAudioParamLock* lock,
                  CAudioParamChangeContext* context);
  // Steps after the write: the audio-side copy, then the listeners.
  void announce(const CAudioParamValueSet& set, CAudioParamLock* lock, CAudioParamChangeContext* context);
  // The blob's name and storage record into record (the description's
  // layout, clamped).
  [[nodiscard]] CError* readBlob(const CByteBuffer& blob, CAudioParamStorage& record);
  // load of every group, from a record read whole into source.
  void loadAllGroups(CAudioParamStorage& source, CAudioParamLock* lock, CAudioParamChangeContext* context);
  // The e base elements followed by last for the 9999 selection, ids copied
  // into items (last's from lastItems; null: they are items' already);
  // false, with the console line of reset or load, without e base elements.
  bool withBaseElements(int32_t e, const double* last, const CAudioParamData* lastItems, CAudioParamData& items,
                        CArray<double>& values, bool reset);
  // reset of one whole group from the defaults.
  void resetGroup(int32_t group, CAudioParamLock* lock, CAudioParamChangeContext* context);
  // One element from the values' base values, or from a defaults element.
  void setFromElement(uint32_t group, uint32_t element, const CAudioParamStorage& source, const double* values,
                      CAudioParamLock* lock, CAudioParamChangeContext* context);

  pthread_mutex_t mMutex;
  CAudioParamCollector* mCollector = nullptr;
  const CAudioParamInfo* mInfo = nullptr;
  const CString* mName = nullptr;
  CAudioParamStorage mValues;
  CAudioParamStorage mDefaults;
  CArray<CAudioParamFilter*, 8> mFilters; // not owned
  std::atomic<bool> mFilterSource{false};
  CArray<CAudioParamLookahead*, 2> mLookaheads; // not owned
  CAudioParamWatch* mWatchHead = nullptr;
  CAudioParamWatch* mWatchTail = nullptr;
  CAudioParamStorage mAudioValues;
  CAudioParamRegistry* mSelector = nullptr;
  pthread_mutex_t mRegistryMutex;
  CArray<CAudioParamRegistry*> mRegistries;
};

} // namespace zan
