// Two threads drive paths that once took the same locks in opposite orders:
// the shared parameters of two instances (a change wrote the store under its
// parameter's lock while the store's notification locked the other
// instance's parameter under the store's notifier mutex) and two sources of
// one filter (each run held its own source and locked the other). Under
// ThreadSanitizer an inversion is reported; without it the pair can hang,
// which the watchdog turns into a failure.

#include "Sources/Audio/Params/AudioParamFilter.h"
#include "tests/audio/ParamCollectorTestUtil.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

namespace zantest {
namespace {

using LockOrder = CollectorWorld;

// Runs both loops on threads of their own; a pair that has not finished
// within a minute is reported and the program ends (a deadlocked pair can
// be neither joined nor cancelled).
void runPair(const char* what, const std::function<void()>& first, const std::function<void()>& second)
{
  std::atomic<int> finished{0};
  std::thread watchdog([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (finished.load() < 2) {
      if (std::chrono::steady_clock::now() > deadline) {
        std::fprintf(stderr, "%s: the threads hang, a lock-order deadlock\n", what);
        std::_Exit(1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  std::thread a([&] {
    first();
    finished.fetch_add(1);
  });
  std::thread b([&] {
    second();
    finished.fetch_add(1);
  });
  a.join();
  b.join();
  watchdog.join();
}

TEST_F(LockOrder, SharedParametersOfTwoInstancesChangeTogether)
{
  const auto shared = twoInstancesSharing("shared-level");
  zan::CAudioParam* a = shared.first;
  zan::CAudioParam* b = shared.second;

  constexpr int kRounds = 150;
  runPair(
      "shared parameters",
      [&] {
        for (int i = 1; i <= kRounds; ++i)
          a->setValue(0, nullptr, nullptr, double(i));
      },
      [&] {
        for (int i = 1; i <= kRounds; ++i)
          b->setValue(0, nullptr, nullptr, -double(i));
      });

  // Still linked both ways after the storm.
  a->setValue(0, nullptr, nullptr, 12.5);
  EXPECT_EQ(groupValues(b->getValues(), 0), (std::vector<double>{12.5}));
  b->setValue(0, nullptr, nullptr, -3);
  EXPECT_EQ(groupValues(a->getValues(), 0), (std::vector<double>{-3}));
  zan::CString stored;
  zan::gAppDataLocal->getString(stored, "shared-level", "<none>");
  EXPECT_EQ(text(stored), "-3.00");
}

// The destination is the sum of the two sources.
class SumFilter : public zan::CAudioParamFilter
{
public:
  int32_t getSrcParamCount() const override { return 2; }
  int32_t getDstParamCount() const override { return 1; }

protected:
  int32_t computeElement(const zan::CAudioParamFilterRecord* sources, int32_t group, int32_t, double* out) override
  {
    out[0] = sourceValue(sources[0], group) + sourceValue(sources[1], group);
    return 1;
  }
};

TEST_F(LockOrder, TwoSourcesOfOneFilterChangeTogether)
{
  zan::CAudioParam* left = floatParam("left", "0");
  zan::CAudioParam* right = floatParam("right", "0");
  zan::CAudioParam* sum = floatParam("sum", "0");
  zan::CStringArray sources;
  sources.add("left");
  sources.add("right");
  zan::CStringArray destinations;
  destinations.add("sum");
  auto filter = std::make_unique<SumFilter>();
  ASSERT_EQ(firstLine(filter->init(nullptr, collector, sources, destinations)), "");
  filter->attach();

  constexpr int kRounds = 20000;
  runPair(
      "filter sources",
      [&] {
        for (int i = 1; i <= kRounds; ++i)
          left->setValue(0, nullptr, nullptr, double(i % 997));
      },
      [&] {
        for (int i = 1; i <= kRounds; ++i)
          right->setValue(0, nullptr, nullptr, -double(i % 991));
      });

  // Each run read both sources under their locks: the last one's sum holds.
  const double lastLeft = kRounds % 997;
  const double lastRight = -double(kRounds % 991);
  EXPECT_EQ(groupValues(sum->getValues(), 0), (std::vector<double>{lastLeft + lastRight}));
  left->setValue(0, nullptr, nullptr, 1.5);
  EXPECT_EQ(groupValues(sum->getValues(), 0), (std::vector<double>{1.5 + lastRight}));
}

} // namespace
} // namespace zantest
