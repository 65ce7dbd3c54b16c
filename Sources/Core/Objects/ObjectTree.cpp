#include "Sources/Core/Objects/ObjectTree.h"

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

struct CRegistryLock
{
  CRegistryLock() { pthread_mutex_lock(&treeRegistry().mutex); }
  ~CRegistryLock() { pthread_mutex_unlock(&treeRegistry().mutex); }
};

} // namespace

CObjectTree::CObjectTree() : mInstanceNumber(0), mNextObjectId(0)
{
  initRecursiveMutex(&mRegistryMutex);

  CRegistryLock lock;
  CTreeRegistry& registry = treeRegistry();
  mInstanceNumber = ++registry.counter;
  registry.trees.findOrAdd(mInstanceNumber)->value = this;
}

CObjectTree::~CObjectTree()
{
  {
    CRegistryLock lock;
    treeRegistry().trees.removeKey(mInstanceNumber);
  }
  for (auto& node : mSenders) {
    node.value->~CSender();
    CMemPool::free(node.value);
  }
  mSenders.clear();
  pthread_mutex_destroy(&mRegistryMutex);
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
  while (!mIdLock.tryLock())
    cpuRelax();
  const uint32_t id = mNextObjectId++;
  mIdLock.unlock();
  return id;
}

CObjectTree* CObjectTree::findByInstance(uint32_t instanceNumber)
{
  CRegistryLock lock;
  const auto* node = treeRegistry().trees.find(instanceNumber);
  return node ? node->value : nullptr;
}

void CObjectTree::clearRegistry()
{
  CRegistryLock lock;
  treeRegistry().trees.clear();
}

} // namespace zan
