#include "Sources/Core/Objects/ObjectTree.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Platform/RecursiveMutex.h"

#include <new>
#include <pthread.h>

namespace zan {

namespace {

struct CTreeRegistry
{
  pthread_mutex_t mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
  uint32_t counter = 0;
  CMap<uint32_t, CObjectTree*> trees;
};

// Never destroyed: start-up's teardown empties it at unload.
CTreeRegistry& treeRegistry()
{
  alignas(CTreeRegistry) static unsigned char storage[sizeof(CTreeRegistry)];
  static CTreeRegistry* registry = new (storage) CTreeRegistry();
  return *registry;
}

} // namespace

CObjectTree::CObjectTree() : mInstanceNumber(0), mNextObjectId(0)
{
  initRecursiveMutex(&mRegistryMutex, "object tree listener registry mutex");

  CMutexGuard lock(&treeRegistry().mutex);
  CTreeRegistry& registry = treeRegistry();
  mInstanceNumber = ++registry.counter;
  registry.trees.findOrAdd(mInstanceNumber)->value = this;
}

CObjectTree::~CObjectTree()
{
  {
    CMutexGuard lock(&treeRegistry().mutex);
    treeRegistry().trees.removeKey(mInstanceNumber);
  }
  for (auto& node : mSenders) {
    node.value->~CSender();
    CMemPool::free(node.value);
  }
  mSenders.clear();
  destroyMutex(&mRegistryMutex);
}

CObjectTree* CObjectTree::create()
{
  void* block = CMemPool::allocate(sizeof(CObjectTree));
  return block ? new (block) CObjectTree() : nullptr;
}

void CObjectTree::destroy(CObjectTree* tree)
{
  if (!tree)
    return;
  tree->~CObjectTree();
  CMemPool::free(tree);
}

uint32_t CObjectTree::takeObjectId()
{
  CUnfairLockGuard lock(mIdLock);
  return mNextObjectId++;
}

CObjectTree* CObjectTree::findByInstance(uint32_t instanceNumber)
{
  CMutexGuard lock(&treeRegistry().mutex);
  const auto* node = treeRegistry().trees.find(instanceNumber);
  return node ? node->value : nullptr;
}

CError* CObjectTree::notifyInstance(uint32_t instanceNumber, const CString& senderName, const CString& eventName,
                                   CAttrList& parameters)
{
  CMutexGuard lock(&treeRegistry().mutex);
  const auto* node = treeRegistry().trees.find(instanceNumber);
  if (!node)
    return nullptr;
  if (CError* e = node->value->dispatch(senderName, eventName, parameters, true))
    return ZAN_ERROR_PASS(e, senderName);
  return nullptr;
}

void CObjectTree::clearRegistry()
{
  CMutexGuard lock(&treeRegistry().mutex);
  treeRegistry().trees.clear();
}

} // namespace zan
