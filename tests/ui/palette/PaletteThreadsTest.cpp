// Render workers looking colours up while they paint: eight threads ask the
// fixture palette, whose colours were never computed, for every name and
// read the shades. Under ThreadSanitizer a fill of the shades planted in the
// lookup (the way a lazily made ramp would be filled) must be reported, which
// shows the test would catch one.

#include "tests/ui/palette/PaletteTestUtil.h"

#include "Sources/Core/Runtime/MemPool.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_THREAD__)
#define ZAN_TEST_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZAN_TEST_UNDER_TSAN 1
#endif
#endif

namespace {

using palettetest::Rgb;
using palettetest::shade;
using zantest::text;

constexpr int kThreads = 8;
constexpr int kRounds = 40;

class PaletteThreadsTest : public palettetest::PaletteWorld
{
protected:
  // Every colour name and hover name of the palette.
  std::vector<zan::CString> names()
  {
    std::vector<zan::CString> out;
    collect(palette, out);
    return out;
  }

  void collect(zan::CObject* object, std::vector<zan::CString>& out)
  {
    for (zan::CObject* child : object->children) {
      if (auto* color = dynamic_cast<zan::CDynamicColor*>(child)) {
        out.push_back(color->ownName());
        out.push_back(color->hoverName());
      }
      collect(child, out);
    }
  }

  // Each thread sweeps every name kRounds times, reading a shade of each
  // colour it gets; fill, when set, writes the shades as it goes. Returns the
  // number of greys that were not the unfilled grey.
  int sweep(const std::vector<zan::CString>& all, bool fill)
  {
    std::atomic<int> waiting{kThreads};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        waiting.fetch_sub(1);
        while (waiting.load() > 0) {
        }
        for (int round = 0; round < kRounds; ++round)
          for (size_t i = 0; i < all.size(); ++i) {
            const zan::CColor* color = palette->getColor(all[i], double((round + t) % 3) * 0.5);
            if (fill)
              const_cast<zan::CColor*>(color)->setFlat(64, 64, 64);
            if (shade(color, uint32_t(round * 7 + i) & 255) != Rgb{64, 64, 64})
              wrong.fetch_add(1);
          }
      });
    for (std::thread& thread : threads)
      thread.join();
    return wrong.load();
  }
};

TEST_F(PaletteThreadsTest, LookupsOfNeverComputedColoursOnlyRead)
{
  const std::vector<zan::CString> all = names();
  ASSERT_GT(all.size(), 20u);
  // One sweep on this thread: the lookup allocates nothing.
  const uint64_t live = zan::CMemPool::countLiveBlocks();
  for (const zan::CString& name : all)
    EXPECT_EQ(shade(palette->getColor(name, 1.0), 255), (Rgb{64, 64, 64})) << text(name);
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), live);

  EXPECT_EQ(sweep(all, false), 0);
  EXPECT_EQ(notFoundLines(), 0);
}

TEST_F(PaletteThreadsTest, APlantedShadeFillIsReported)
{
#ifdef ZAN_TEST_UNDER_TSAN
  const std::vector<zan::CString> all = names();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  setenv("TSAN_OPTIONS", "halt_on_error=1:exitcode=66", 1);
  EXPECT_EXIT(sweep(all, true), ::testing::ExitedWithCode(66), "ThreadSanitizer: data race");
#else
  GTEST_SKIP() << "needs ThreadSanitizer";
#endif
}

} // namespace
