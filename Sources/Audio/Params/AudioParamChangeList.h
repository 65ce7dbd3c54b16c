#pragma once
// Copies of parameter changes on their way to the audio thread. A queued
// change owns its values and items, so it depends on nothing of the change
// it was made from. A change list is a singly linked list of them that owns
// its records; records and lists are pool blocks, so the audio thread frees
// them without reaching the system allocator. Records and lists made on the
// audio thread come from a reserve of blocks (kReserveBlockBytes each) and go
// back to it, so another thread draining the pool's classes cannot send the
// audio thread to the system.

#include "Sources/Audio/Params/AudioParamData.h"
#include "Sources/Audio/Params/AudioParamStorage.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Platform/AtomicLifo.h"

namespace zan {

class CAudioParam;

// The item id a string or raw value names (ids are rounded half away from 0).
inline uint32_t paramItemId(double value)
{
  return uint32_t(roundHalfAwayToInt64(value));
}

// Values of a queued change: 8 inline, a pool block beyond.
class CAudioParamValueArray : public CArray<double>
{
public:
  // Grows by the array's growth rule; the values kept are the first ones.
  void resize(int32_t n)
  {
    growTo(n);
    setCount(n);
  }
};

class CAudioParamQueuedChange
{
public:
  // A record copying set (string and raw items copied into its own
  // collection): a block of reserve while it has one, else a pool block.
  static CAudioParamQueuedChange* create(CAudioParam* param, const CAudioParamValueSet& set,
                                         CAtomicLifo* reserve = nullptr);
  static void destroy(CAudioParamQueuedChange* change);

  // Merges a later change of the same parameter and group into this one
  // when the two meet or overlap; false leaves the record as it was.
  bool merge(const CAudioParamValueSet& set);

  CAudioParam* param;
  CAudioParamValueSet set; // values and items point into this record
  CAudioParamQueuedChange* next = nullptr;

private:
  CAudioParamQueuedChange(CAudioParam* param, const CAudioParamValueSet& set);
  ~CAudioParamQueuedChange() = default;

  // Values of one element: the element size for float data, else one id.
  int32_t valuesPerElement() const;
  // Releases the items of elements [from, to) (string and raw data).
  void release(int32_t from, int32_t to);
  // Element `from` of source into element `to` of target, items copied.
  void copyElement(double* target, int32_t to, const CAudioParamValueSet& source, int32_t from);
  // Points set at the values after they changed.
  void syncValues();

  CAudioParamValueArray mValues;
  CAudioParamData mItems;
  CAtomicLifo* mHome = nullptr; // the reserve the block goes back to
};

class CAudioParamChangeList
{
public:
  // As a record: a block of reserve while it has one.
  static CAudioParamChangeList* create(CAtomicLifo* reserve = nullptr);
  // Destroys the records too.
  static void destroy(CAudioParamChangeList* list);

  void append(CAudioParamQueuedChange* change);
  // Into the last record of (param, set's group) behind param's last
  // whole-storage change, if it takes it.
  bool mergeChange(CAudioParam* param, const CAudioParamValueSet& set);
  // Every record of other, merged where a record here takes it, else
  // appended in order; other is empty afterwards.
  void mergeList(CAudioParamChangeList& other);
  // Every record of other appended in order; other is empty afterwards.
  void appendList(CAudioParamChangeList& other);

  bool isEmpty() const { return head == nullptr; }

  CAudioParamQueuedChange* head = nullptr;
  CAudioParamQueuedChange* tail = nullptr;

private:
  CAudioParamChangeList() = default;
  ~CAudioParamChangeList();

  CAtomicLifo* mHome = nullptr;
};

// Bytes of a reserve block: a record or a list.
constexpr uint64_t kReserveBlockBytes = sizeof(CAudioParamQueuedChange) > sizeof(CAudioParamChangeList)
                                            ? sizeof(CAudioParamQueuedChange)
                                            : sizeof(CAudioParamChangeList);

} // namespace zan
