#pragma once
// The undo history of an instance: labelled steps, the number applied, and
// the moves back and forth through them. The interface base derives from
// it and sets the collector; registries submit their steps and park
// histories per program.
//
// Locks: mMutex (recursive) guards the history, its position and the
// limit; every operation holds it, onUndoHistoryChanged runs under it.
// Registries take it under their registry mutex. Moving the position changes
// parameters, whose listeners may take a registry mutex, so the parameters
// change outside mMutex, from a copy of the step, under mStepMutex, which
// only serialises the moves and is taken by nothing else.

#include "Sources/Audio/Params/AudioParamUndoData.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Runtime/OwnedPtr.h"
#include "Sources/Core/Runtime/StringArray.h"

#include <cstdint>
#include <pthread.h>

namespace zan {

class CAudioParamCollector;

class CAudioParamUndo : public CObject
{
public:
  using CHistorySlot = COwnedPtr<CAudioParamUndoHistory>;

  CAudioParamUndo();
  ~CAudioParamUndo() override;

  // The limit from "undo-count-max": 5 or more as given, else 4.
  [[nodiscard]] CError* init() override;
  void setCollector(CAudioParamCollector* collector);
  int32_t getLimit();

  // Takes the entry over: dropped when it holds no snapshot, merged into
  // the step before the position when both allow it, else appended behind
  // the position (the redo tail goes, the oldest step at the limit).
  void submitUndoData(CAudioParamUndoData* entry);
  // "Undo history start", then every label; the position (0 without one).
  void getHistory(CStringArray& names, int32_t& position);
  // Undoes or redoes step by step to position; ignored when out of range.
  void setHistoryPos(int32_t position, bool notify);
  // a := the current history (its content freed), current := b, b empty.
  void exchangeHistory(CHistorySlot& a, CHistorySlot& b);
  // slot := a deep copy of the current history, or empty; not announced.
  void copyHistory(CHistorySlot& slot);
  void clearHistory();

protected:
  // After every change of the history or its position, under mMutex.
  virtual void onUndoHistoryChanged() {}
  // The interface base guards its open items and subscriptions with it too,
  // so history changes and client messages meet in one lock.
  pthread_mutex_t* getUndoMutex() { return &mMutex; }

private:
  pthread_mutex_t mMutex;
  pthread_mutex_t mStepMutex;
  CAudioParamCollector* mCollector = nullptr;
  int32_t mLimit = 4;
  CHistorySlot mHistory;
  // Raised by every change but the moves' own position steps: a move that
  // sees it change stops.
  uint64_t mGeneration = 0;
};

} // namespace zan
