#include "Sources/Audio/Graph/AudioBufferPoolSet.h"

#include <gtest/gtest.h>

namespace {

using zan::CAudioBufferPool;
using zan::CAudioBufferPoolSet;
using zan::CMemPool;

TEST(AudioBufferPoolSet, PoolsAreMadeOnFirstRequestOnly)
{
  CAudioBufferPoolSet set;
  CAudioBufferPool* third = set.getPool(3);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(set.poolTableSize(), 4);
  for (int32_t i = 0; i < 3; ++i)
    EXPECT_FALSE(set.hasPool(i)) << i;
  EXPECT_TRUE(set.hasPool(3));
  EXPECT_EQ(set.getPool(3), third);
  CAudioBufferPool* first = set.getPool(1);
  EXPECT_NE(first, third);
  EXPECT_EQ(set.poolTableSize(), 4);
  EXPECT_EQ(set.getPool(-1), nullptr);
}

TEST(AudioBufferPoolSet, CallRecordsAreRecycled)
{
  CAudioBufferPoolSet set;
  zan::CKELDACall* a = set.takeCall();
  zan::CKELDACall* b = set.takeCall();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  set.recycleCall(a);
  set.recycleCall(b);
  EXPECT_EQ(set.takeCall(), b);
  EXPECT_EQ(set.takeCall(), a);
  set.recycleCall(a);
  set.recycleCall(b);
}

struct CountedWorkspace : zan::CKELDAContextWorkspace
{
  explicit CountedWorkspace(int* destroyed) : destroyed(destroyed) {}
  ~CountedWorkspace() override { ++*destroyed; }
  int* destroyed;
};

TEST(AudioBufferPoolSet, DestructionFreesWorkspacesCallRecordsAndListedBuffers)
{
  int destroyed = 0;
  const uint64_t before = CMemPool::countLiveBlocks();
  {
    CAudioBufferPoolSet set;
    auto* filter = new CountedWorkspace(&destroyed);
    set.adoptWorkspace(CAudioBufferPoolSet::kFilterWorkspaceKey, filter);
    set.adoptWorkspace(7, new CountedWorkspace(&destroyed));
    EXPECT_EQ(set.findWorkspace(CAudioBufferPoolSet::kFilterWorkspaceKey), filter);
    EXPECT_EQ(set.findWorkspace(8), nullptr);
    // Replacing a workspace destroys the one it replaces.
    set.adoptWorkspace(7, new CountedWorkspace(&destroyed));
    EXPECT_EQ(destroyed, 1);
    for (int i = 0; i < 3; ++i)
      set.recycleCall(set.takeCall());
    zan::CKELDACall* calls[3];
    for (auto*& call : calls)
      call = set.takeCall();
    for (auto* call : calls)
      set.recycleCall(call);
    for (int32_t index : {0, 2})
      for (int32_t bytes : {16, 512, 1500, 3000}) {
        void* buffer = set.getPool(index)->alloc(bytes);
        void* shared = set.getPool(index)->alloc(bytes);
        CAudioBufferPool::addRef(shared);
        CAudioBufferPool::release(shared);
        CAudioBufferPool::release(shared);
        CAudioBufferPool::release(buffer);
      }
    EXPECT_GT(CMemPool::countLiveBlocks(), before);
  }
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(CMemPool::countLiveBlocks(), before);
}

} // namespace
