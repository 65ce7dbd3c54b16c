/*
 * Owns the set's pools, each placed in CMemPool memory on first request. It also owns the chain of
 * recycled call records, linked through their next field, and the workspaces kept by key. stock
 * fills the pools' free lists ahead of the audio blocks.
 */
#include "Sources/Audio/Graph/AudioBufferPoolSet.h"

#include "Sources/Audio/Graph/AudioBufferPool.h"

#include <new>

namespace zan {

CAudioBufferPoolSet::~CAudioBufferPoolSet()
{
  for (auto& node : mWorkspaces)
    delete node.value;
  mWorkspaces.clear();
  while (CKELDACall* call = mFreeCalls) {
    mFreeCalls = call->next;
    CMemPool::free(call);
  }
  for (CAudioBufferPool* pool : mPools)
    if (pool) {
      // getPool built the pool with placement new into a CMemPool block, so here it is destroyed
      // explicitly and its block is then freed.
      pool->~CAudioBufferPool(); // frees its listed buffers
      CMemPool::free(pool);
    }
}

CAudioBufferPool* CAudioBufferPoolSet::getPool(int32_t index)
{
  if (index < 0)
    return nullptr;
  // getPool(3) on an empty table adds four null entries and then makes pool 3. When memory runs
  // out, the grown table stays with a null entry.
  while (mPools.count() <= index)
    mPools.add(nullptr);
  CAudioBufferPool*& slot = mPools[index];
  if (!slot) {
    void* block = CMemPool::allocate(sizeof(CAudioBufferPool));
    if (!block)
      return nullptr;
    slot = new (block) CAudioBufferPool();
  }
  return slot;
}

CKELDACall* CAudioBufferPoolSet::takeCall()
{
  CKELDACall* call = mFreeCalls;
  if (call)
    mFreeCalls = call->next;
  else
    call = static_cast<CKELDACall*>(CMemPool::allocate(sizeof(CKELDACall)));
  return call;
}

void CAudioBufferPoolSet::recycleCall(CKELDACall* call)
{
  call->next = mFreeCalls;
  mFreeCalls = call;
}

CKELDAContextWorkspace* CAudioBufferPoolSet::findWorkspace(uint32_t key) const
{
  auto* node = mWorkspaces.find(key);
  return node ? node->value : nullptr;
}

void CAudioBufferPoolSet::adoptWorkspace(uint32_t key, CKELDAContextWorkspace* workspace)
{
  auto* node = mWorkspaces.findOrAdd(key);
  // Adopting the workspace already kept under the key keeps it instead of deleting it.
  if (node->value != workspace)
    delete node->value;
  node->value = workspace;
}

void CAudioBufferPoolSet::stock(int32_t blockBytes, int32_t perClass, int32_t wideFactor, int32_t perWideClass)
{
  CArray<void*, 64> taken;
  taken.reserve(perClass > perWideClass ? perClass : perWideClass);
  for (int32_t p = 0; p < poolTableSize(); ++p) {
    if (!hasPool(p))
      continue;
    CAudioBufferPool* pool = getPool(p);
    // For blockBytes 2048 and wideFactor 1, the classes are 512, 1024, 1536 and 2048, each stocked
    // with perClass buffers. All buffers of a class are held at once, so alloc cannot hand back
    // one just released. They are then released onto the pool's list.
    for (int32_t bytes = CAudioBufferPool::kGranule; bytes <= wideFactor * blockBytes; bytes += CAudioBufferPool::kGranule) {
      const int32_t stock = bytes <= blockBytes ? perClass : perWideClass;
      while (taken.count() < stock) {
        void* buffer = pool->alloc(bytes);
        if (!buffer)
          break;
        taken.add(buffer);
      }
      while (!taken.isEmpty()) {
        CAudioBufferPool::release(taken[taken.count() - 1]);
        taken.removeAt(taken.count() - 1);
      }
    }
  }
}

} // namespace zan
