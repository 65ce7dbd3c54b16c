#pragma once
// The buffer pools of one plug-in instance, made on first request, and the
// context of its DSP block calls: a free list of call records and the
// workspaces it owns. Used by the thread that runs the instance's graph (and
// by the set-up before any block runs); nothing here locks.

#include "Sources/Audio/Graph/AudioBufferPool.h"
#include "Sources/Audio/Graph/KELDAContext.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/Map.h"

#include <cstdint>

namespace zan {

class CAudioBufferPoolSet : public CCheckedObject
{
public:
  static constexpr uint32_t kFilterWorkspaceKey = 0xFFFF;
  // The FFT setups the graph's convolvers share.
  static constexpr uint32_t kConvolverSetupsKey = 0xFFFE;
  // What a graph's host stocks per pool after its priming block: per length
  // class of a sub-block's buffers, and per class of the wide ones (up to
  // kWideFactor sub-blocks). Twice what the product's graph was seen to hold
  // of one class at once, through every program and block length. No
  // process takes wide buffers (the reverberation keeps its side-by-side
  // input), so none are stocked.
  static constexpr int32_t kStockPerClass = 24;
  static constexpr int32_t kStockPerWideClass = 0;
  static constexpr int32_t kWideFactor = 1;

  CAudioBufferPoolSet() = default;
  // Workspaces first, then the recycled call records, then every listed
  // buffer and the pools: processes have released their buffers by now.
  ~CAudioBufferPoolSet();
  CAudioBufferPoolSet(const CAudioBufferPoolSet&) = delete;
  CAudioBufferPoolSet& operator=(const CAudioBufferPoolSet&) = delete;

  // The pool at index, made on first request (the table grows with empty
  // entries); null when memory runs out.
  CAudioBufferPool* getPool(int32_t index);
  int32_t poolTableSize() const { return mPools.count(); }
  bool hasPool(int32_t index) const { return index >= 0 && index < mPools.count() && mPools[index]; }
  // Fills every pool's free lists after a priming block, so the blocks that
  // follow take nothing from the system: perClass buffers of each length
  // class up to blockBytes, perWideClass of each class up to wideFactor
  // times that. Taken all at once, then given back. Not on the audio thread.
  void stock(int32_t blockBytes, int32_t perClass, int32_t wideFactor, int32_t perWideClass);

  // A call record from the free list, or a new pool block; null when memory
  // runs out. Its fields are the caller's to fill.
  CKELDACall* takeCall();
  void recycleCall(CKELDACall* call);

  // The workspace kept under key, or null.
  CKELDAContextWorkspace* findWorkspace(uint32_t key) const;
  // The set owns the workspace from now on (one kept under key is destroyed).
  void adoptWorkspace(uint32_t key, CKELDAContextWorkspace* workspace);

private:
  CArray<CAudioBufferPool*> mPools;
  CKELDACall* mFreeCalls = nullptr;
  CMap<uint32_t, CKELDAContextWorkspace*> mWorkspaces;
};

} // namespace zan
