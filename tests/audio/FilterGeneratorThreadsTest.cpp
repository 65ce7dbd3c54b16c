// generateFilter keeps no state: display code calls it without a context on
// its own thread while the audio thread calls it with one.

#include "Sources/Audio/Filters/AudioFilterMagnusGen.h"
#include "Sources/Audio/Filters/AudioFilterRBJGen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

zan::CAudioFilterGen* makeGenerator(zan::CObject* made, const char* type)
{
  zan::CError* failure = made->setAttribute("type", type, true);
  if (!failure)
    failure = made->init();
  EXPECT_EQ(failure, nullptr);
  return static_cast<zan::CAudioFilterGen*>(made);
}

TEST(FilterGeneratorThreads, DisplayAndAudioThreadsShareTheGenerators)
{
  zan::CAudioFilterGen* gens[2] = {makeGenerator(zan::CAudioFilterMagnusGen::createObject(), "1"),
                                   makeGenerator(zan::CAudioFilterRBJGen::createObject(), "7")};
  zan::CFilterNameMap names;
  names.findOrAdd("freq")->value = 0;
  names.findOrAdd("gain")->value = 1;
  names.findOrAdd("bw")->value = 2;
  // The coefficients each thread must see, by value step.
  constexpr int kSteps = 200;
  auto values = [](int step) {
    return std::vector<double>{40.0 * (1 + step), 0.25 + step / 50.0, 0.5 + step / 100.0};
  };
  std::vector<std::vector<double>> expected[2];
  for (int g = 0; g < 2; ++g)
    for (int step = 0; step < kSteps; ++step) {
      const std::vector<double> v = values(step);
      zan::CFilterPoints points;
      gens[g]->generateFilter(points, {&names, 3, v.data()}, nullptr, 48000);
      std::vector<double> c(5);
      points[0].copyCoefficients(c.data());
      expected[g].push_back(c);
    }

  std::atomic<int> mismatches{0};
  auto run = [&](zan::CAudioBufferPoolSet* context) {
    for (int round = 0; round < 5; ++round)
      for (int step = 0; step < kSteps; ++step)
        for (int g = 0; g < 2; ++g) {
          const std::vector<double> v = values(step);
          zan::CFilterPoints points;
          gens[g]->generateFilter(points, {&names, 3, v.data()}, context, 48000);
          std::vector<double> c(5);
          points[0].copyCoefficients(c.data());
          if (c != expected[g][size_t(step)] || (points[0].blockSet == nullptr) != (context == nullptr))
            ++mismatches;
        }
  };
  zan::CAudioBufferPoolSet context;
  std::thread display(run, nullptr);
  run(&context);
  display.join();
  EXPECT_EQ(mismatches.load(), 0);
  for (zan::CAudioFilterGen* gen : gens)
    zan::CObject::destroyObject(gen);
}

} // namespace
