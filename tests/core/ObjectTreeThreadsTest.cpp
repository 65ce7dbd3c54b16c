#include "Sources/Core/Objects/ObjectTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// Trees made and destroyed on several threads get distinct instance numbers,
// and one tree's ids taken from several threads are distinct.
TEST(ObjectTreeThreads, InstanceNumbersAndIdsAreUnique)
{
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  zan::CObjectTree* sharedTree = zan::CObjectTree::create();
  std::vector<std::vector<uint32_t>> instances(kThreads), ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        zan::CObjectTree* tree = zan::CObjectTree::create();
        instances[t].push_back(tree->getInstanceNumber());
        EXPECT_EQ(zan::CObjectTree::findByInstance(tree->getInstanceNumber()), tree);
        zan::CObjectTree::destroy(tree);
        ids[t].push_back(sharedTree->takeObjectId());
      }
    });
  }
  for (std::thread& t : threads)
    t.join();
  std::vector<uint32_t> allInstances, allIds;
  for (int t = 0; t < kThreads; ++t) {
    allInstances.insert(allInstances.end(), instances[t].begin(), instances[t].end());
    allIds.insert(allIds.end(), ids[t].begin(), ids[t].end());
  }
  std::sort(allInstances.begin(), allInstances.end());
  std::sort(allIds.begin(), allIds.end());
  EXPECT_EQ(std::adjacent_find(allInstances.begin(), allInstances.end()), allInstances.end());
  ASSERT_EQ(allIds.size(), size_t(kThreads * kRounds));
  for (size_t i = 0; i < allIds.size(); ++i)
    EXPECT_EQ(allIds[i], uint32_t(i));
  EXPECT_EQ(zan::CObjectTree::findByInstance(allInstances.back()), nullptr);
  zan::CObjectTree::destroy(sharedTree);
}

} // namespace
