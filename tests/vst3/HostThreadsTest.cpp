// The recording component handler while a plug-in reports edits from two
// threads and the host reads the records on a third.

#include "tools/vst3host/ComponentHandler.h"
#include "vst3/helpers/IPtr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using zan::CRecordingComponentHandler;

// Each thread's values in a copy must be 0, 1, 2, ... with none left out:
// a record is seen whole or not at all, and in the order it was made.
void expectOrderedPrefixes(const std::vector<CRecordingComponentHandler::CCall>& calls)
{
  double next[2] = {0, 0};
  for (const auto& call : calls) {
    ASSERT_EQ(call.kind, CRecordingComponentHandler::CCall::kPerformEdit);
    ASSERT_TRUE(call.id == 0 || call.id == 1);
    ASSERT_EQ(call.value, next[call.id]);
    next[call.id] += 1;
  }
}

TEST(Vst3HostThreads, RecordsFromTwoThreadsReachAReaderWhole)
{
  constexpr int kPerThread = 1500;
  Steinberg::IPtr<CRecordingComponentHandler> handler = Steinberg::owned(new CRecordingComponentHandler);
  std::atomic<int> running{2};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i)
        handler->performEdit(Steinberg::Vst::ParamID(t), double(i));
      --running;
    });
  while (running.load() > 0)
    expectOrderedPrefixes(handler->calls());
  for (std::thread& thread : threads)
    thread.join();
  const auto calls = handler->calls();
  EXPECT_EQ(calls.size(), size_t(2 * kPerThread));
  expectOrderedPrefixes(calls);
}

} // namespace
