#pragma once
// Work a process needs done before changes of some parameters reach the
// audio thread, done on the thread that makes the change: memory the
// process will take, results it would otherwise compute inside a block.
//
// A look-ahead watches parameters. A change of one of them calls onChange
// under that parameter's lock, before the change's copy leaves for the audio
// side; it keeps a copy of the parameter's values (the mirror the work reads,
// so it never needs another parameter's lock) and then runs prepareAhead at
// once, or, when the change goes into a batch, when the collector hands that
// batch to the audio side. Either way the work is done before the audio
// thread can see the values it was done for. What the work made reaches the
// audio side through the derived class's own hand-over, never under a lock.
//
// Threads: any thread but the audio thread makes changes in this product;
// a change made on the audio thread runs the work there too. Lock order:
// parameter lock, then the collector's look-ahead mutex, then mMutex.

#include "Sources/Audio/Params/AudioParamStorage.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/CheckedObject.h"
#include "Sources/Platform/LockNames.h"

#include <cstdint>
#include <mutex>

namespace zan {

class CAudioParam;
class CAudioParamCollector;
class CAudioParamLock;
struct CAudioParamChangeContext;

class CAudioParamLookahead : public CCheckedObject
{
public:
  explicit CAudioParamLookahead(CAudioParamCollector* collector);
  // A derived class calls stopWatching() in its own destructor: a change on
  // another thread may still reach prepareAhead until then.
  virtual ~CAudioParamLookahead();
  CAudioParamLookahead(const CAudioParamLookahead&) = delete;
  CAudioParamLookahead& operator=(const CAudioParamLookahead&) = delete;

  // Watches param from now on; its mirror starts as the present values.
  // Returns the mirror's index. Not on the audio thread.
  int32_t watch(CAudioParam* param);
  // No parameter reaches this look-ahead afterwards.
  void stopWatching();

  // The parameter's hook (under param's lock): the mirror takes the values,
  // then the work runs or waits for the batch's hand-over.
  void onChange(CAudioParam* param, CAudioParamLock* lock, const CAudioParamChangeContext* context);
  // The collector's hand-over of a batch (under its look-ahead mutex).
  void runDeferred();

  int32_t watchedCount() const { return mWatched.count(); }

  // The collector's list of look-aheads waiting for a hand-over.
  CAudioParamLookahead* deferredNext = nullptr;
  bool deferred = false;

protected:
  // The work, under mMutex; reads the mirrors.
  virtual void prepareAhead() = 0;
  // Mirror index's value of (group, element) by the parameters' reading rule
  // (group 0 of a single-group storage, element 0 of a single-element one);
  // fallback before the parameter has a layout. Under mMutex.
  double mirrorValue(int32_t index, int32_t group, int32_t element, double fallback) const;
  const CAudioParamStorage& mirror(int32_t index) const { return *mWatched[index].mirror; }

  CNamedMutex mMutex{"look-ahead mutex"};

private:
  struct CWatched
  {
    CAudioParam* param;
    CAudioParamStorage* mirror;
  };

  CAudioParamCollector* mCollector;
  CArray<CWatched> mWatched;
};

} // namespace zan
