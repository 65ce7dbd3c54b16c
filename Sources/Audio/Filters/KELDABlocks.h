#pragma once
// Block calls: a block is a plain function over arrays of doubles that gets
// its arguments in one call record; a static descriptor names it and says
// how many buffer arguments a call holds a reference on. Blocks of one kind
// of filter section form a block set, kept by the filter workspace of the
// context (the buffer-pool set) under a set id. Everything here runs on the
// thread of the graph that owns the context; nothing locks.

#include "Sources/Audio/Graph/AudioBufferPoolSet.h"
#include "Sources/Audio/Graph/KELDAContext.h"
#include "Sources/Core/Runtime/Map.h"

#include <cstdint>

namespace zan {

using CKELDABlockFn = void (*)(CKELDACall* call);

struct CKELDABlockDesc
{
  CKELDABlockFn fn;
  uint32_t bufferCount; // arguments the call holds a reference on
  const char* name;
};

// The blocks of one kind of filter section.
struct CKELDABlockSet
{
  const CKELDABlockDesc* init;
  const CKELDABlockDesc* update;
  const CKELDABlockDesc* process;
  uint32_t stateSize; // bytes
};

// Runs a block on two pooled buffers (data pointers, either may be null) and
// a scalar. While the block runs the call holds a reference on each of the
// first (descriptor's buffer count) buffers it passes; the arguments it does
// not pass are null. The record comes from and goes back to the context's
// free list; without a context, or without memory for a record, it lives on
// the stack.
void runKELDABlock(CAudioBufferPoolSet* context, const CKELDABlockDesc* descriptor, int32_t count, void* buffer0,
                   void* buffer1, double scalar);
// The same with three buffers and no scalar (the filtering blocks).
void runKELDABlock3(CAudioBufferPoolSet* context, const CKELDABlockDesc* descriptor, int32_t count, void* buffer0,
                    void* buffer1, void* buffer2);

// Block sets by set id, kept once per context under its filter key.
class CKELDAFilterWorkspace : public CKELDAContextWorkspace
{
public:
  explicit CKELDAFilterWorkspace(CAudioBufferPoolSet* owner) : mOwner(owner) {}
  ~CKELDAFilterWorkspace() override = default;

  // The context's filter workspace, made empty on first use.
  static CKELDAFilterWorkspace* get(CAudioBufferPoolSet* context);

  // The set kept under id, or null.
  const CKELDABlockSet* findSet(uint32_t id) const;
  // The set kept under id, a zeroed one added when absent for the caller to
  // fill.
  CKELDABlockSet* addSet(uint32_t id);

  CAudioBufferPoolSet* owner() const { return mOwner; }
  uint32_t setCount() const { return mSets.count(); }

private:
  CMap<uint32_t, CKELDABlockSet> mSets;
  CAudioBufferPoolSet* mOwner;
};

} // namespace zan
