#include "Sources/Audio/Filters/KELDABlocks.h"

#include <algorithm>

namespace zan {

namespace {

// A descriptor whose buffer count exceeds the buffers a call passes would
// otherwise drop references it never took (a recycled record's stale ones).
void runCall(CAudioBufferPoolSet* context, const CKELDABlockDesc* descriptor, int32_t count, double scalar,
             void* const* buffers, uint32_t given)
{
  CKELDACall local;
  CKELDACall* call = context ? context->takeCall() : nullptr;
  if (!call)
    call = &local;
  call->descriptor = descriptor;
  call->count = count;
  call->scalar = scalar;
  double** args[5] = {&call->arg0, &call->arg1, &call->arg2, &call->arg3, &call->arg4};
  for (uint32_t i = 0; i < 5; ++i)
    *args[i] = i < given ? static_cast<double*>(buffers[i]) : nullptr;
  const uint32_t held = std::min(given, descriptor->bufferCount);
  for (uint32_t i = 0; i < held; ++i)
    if (buffers[i])
      CAudioBufferPool::addRef(buffers[i]);
  descriptor->fn(call);
  for (uint32_t i = 0; i < held; ++i)
    if (buffers[i])
      CAudioBufferPool::release(buffers[i]);
  if (call != &local)
    context->recycleCall(call);
}

} // namespace

void runKELDABlock(CAudioBufferPoolSet* context, const CKELDABlockDesc* descriptor, int32_t count, void* buffer0,
                   void* buffer1, double scalar)
{
  void* const buffers[2] = {buffer0, buffer1};
  runCall(context, descriptor, count, scalar, buffers, 2);
}

void runKELDABlock3(CAudioBufferPoolSet* context, const CKELDABlockDesc* descriptor, int32_t count, void* buffer0,
                    void* buffer1, void* buffer2)
{
  void* const buffers[3] = {buffer0, buffer1, buffer2};
  runCall(context, descriptor, count, 0.0, buffers, 3);
}

CKELDAFilterWorkspace* CKELDAFilterWorkspace::get(CAudioBufferPoolSet* context)
{
  constexpr uint32_t key = CAudioBufferPoolSet::kFilterWorkspaceKey;
  if (CKELDAContextWorkspace* found = context->findWorkspace(key))
    return static_cast<CKELDAFilterWorkspace*>(found);
  auto* workspace = new CKELDAFilterWorkspace(context);
  context->adoptWorkspace(key, workspace);
  return workspace;
}

const CKELDABlockSet* CKELDAFilterWorkspace::findSet(uint32_t id) const
{
  auto* node = mSets.find(id);
  return node ? &node->value : nullptr;
}

CKELDABlockSet* CKELDAFilterWorkspace::addSet(uint32_t id)
{
  return &mSets.findOrAdd(id)->value;
}

} // namespace zan
