#pragma once
// One step of the undo history: per parameter (by its slot name in the
// collector) the old and new values of every group the step touched, and
// the edit marks of the host gestures opened inside it. A history is the
// list of steps with the number of those applied.
//
// No lock of its own: the parameter that records into an entry holds its
// lock, and the undo object guards its histories.

#include "Sources/Audio/Params/AudioParamStorage.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/String.h"

#include <cstdint>

namespace zan {

class CAudioParam;
class CAudioParamCollector;

// The values of one group before and after the step; ids of string and raw
// values name items of the snapshot's own collection.
struct CAudioParamUndoSnapshot
{
  int32_t group = 0;
  CAudioParamLayout layout;
  int32_t oldCount = 0;
  int32_t newCount = 0;
  CArray<double, 8> oldValues;
  CArray<double, 8> newValues;
  CAudioParamData items;
};

// Host gestures opened for an element inside the step, keyed by element and
// group in full (editMarkKey).
using CAudioParamEditMarks = CMap<uint64_t, CAudioParam*>;

struct CAudioParamUndoParam
{
  COwnedArray<CAudioParamUndoSnapshot> snapshots; // in the order first touched
  CAudioParamEditMarks editMarks;
};

class CAudioParamUndoData
{
public:
  CAudioParamUndoData(const CString& label, bool merging, int32_t mergeId);
  // A deep copy: snapshots, items and edit marks.
  CAudioParamUndoData(const CAudioParamUndoData& other);
  CAudioParamUndoData& operator=(const CAudioParamUndoData&) = delete;
  ~CAudioParamUndoData();

  // Pool blocks, as the history frees them.
  static CAudioParamUndoData* create(const CString& label, bool merging, int32_t mergeId);
  static void destroy(CAudioParamUndoData* entry);

  static uint64_t editMarkKey(int32_t element, int32_t group)
  {
    return (uint64_t(uint32_t(element)) << 32) | uint32_t(group);
  }

  const CString& getLabel() const { return mLabel; }
  void setLabel(const CString& label) { mLabel = label; }
  bool isMerging() const { return mMerging; }
  int32_t getMergeId() const { return mMergeId; }
  bool hasSnapshots() const;
  const CMap<CString, CAudioParamUndoParam*>& getParams() const { return mParams; }

  // The old values of group before its first change in this step (later
  // calls keep them); empty: the group does not exist before.
  void recordOld(const CString& name, int32_t group, const CAudioParamStorage& values, bool empty);
  // The new values of group, replacing earlier ones; ignored without an old
  // snapshot or when the storage's layout differs from it.
  void recordNew(const CString& name, int32_t group, const CAudioParamStorage& values, bool empty);
  // Around a change of the whole storage (a whole-storage value set, a
  // loaded record): the old values of every group before it; returns the
  // group count then, for recordNewGroups.
  int32_t recordOldGroups(const CString& name, const CAudioParamStorage& values);
  // After it: groups that came are recorded as new (empty before), every
  // group's new values, and groups that went as empty.
  void recordNewGroups(const CString& name, const CAudioParamStorage& values, int32_t groupsBefore);
  CAudioParamUndoParam* findOrAddParam(const CString& name);
  // The edit marks of every parameter, in name order.
  void getSnapshots(CArray<CAudioParamEditMarks*>& marks);

  // The merge rule: same parameters, snapshots of equal group, new count and
  // layout; then this entry takes next's new values and keeps its old ones.
  bool tryMerge(const CAudioParamUndoData& next);

  // The old (undo) or new (redo) values back into the collector's
  // parameters; the audio side gets the whole step as one change list.
  void undo(CAudioParamCollector* collector) const { apply(collector, false); }
  void redo(CAudioParamCollector* collector) const { apply(collector, true); }

private:
  void apply(CAudioParamCollector* collector, bool redo) const;

  CString mLabel;
  bool mMerging;
  int32_t mMergeId;
  CMap<CString, CAudioParamUndoParam*> mParams;
};

struct CAudioParamUndoHistory
{
  CAudioParamUndoHistory() = default;
  // A deep copy of every entry.
  CAudioParamUndoHistory(const CAudioParamUndoHistory& other);
  CAudioParamUndoHistory& operator=(const CAudioParamUndoHistory&) = delete;

  COwnedArray<CAudioParamUndoData> entries; // oldest first
  int32_t position = 0;                     // entries applied
};

} // namespace zan
