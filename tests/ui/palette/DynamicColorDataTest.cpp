/*
 * Tests CDynamicColorData on its own. A record is built with a ramp count and a hover flag, then
 * fed by update() with up to three tones, brightness, contrast, opacity and hover brightness.
 * update() returns true only when it recomputed something. Ramps are read back through ramp(i),
 * rampAt(position) and hoverRamp() and checked at single shade indices via shade(). write() and
 * read() carry the whole record as bytes, and a failed read must leave the record as it was.
 */
#include "Sources/UI/Palette/DynamicColorData.h"

#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Other/Raster/Color.h"
#include "tests/ui/palette/PaletteTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using palettetest::Rgb;
using palettetest::shade;
using zan::CDynamicColorData;

// One shade index of a ramp and the RGB it must have there.
struct Expected
{
  uint32_t index;
  Rgb rgb;
};

TEST(DynamicColorData, RampsFromToneBrightnessContrastAndHover)
{
  // Each case passes a single tone, with tone2 and tone3 at -1, and opacity 1.0. The hover ramp is
  // checked only for cases built hoverable. A tone of -1 reads as white at every shade.
  struct Case
  {
    const char* what;
    int32_t tone;
    double brightness, contrast, hoverBrightness;
    bool hover;
    std::vector<Expected> ramp;
    std::vector<Expected> hoverRamp;
  } cases[] = {
      {"orange, linear lightness", 0xffa443, 0, 0.5, 0, false,
       {{255, {255, 164, 67}}, {128, {141, 69, 0}}, {0, {60, 0, 0}}}, {}},
      {"grey, low contrast, hover 6", 0x878787, 0, 0.2999, 6, true,
       {{255, {135, 135, 135}}, {128, {37, 37, 37}}, {0, {0, 0, 0}}}, {{255, {151, 151, 151}}, {128, {40, 40, 40}}}},
      {"dark grey lifted by 60", 0x454545, 60, 0.5, 0, false, {{255, {224, 224, 224}}}, {}},
      {"no tone reads as white", -1, 0, 1.0, 0, false, {{255, {255, 255, 255}}, {0, {255, 255, 255}}}, {}},
  };
  for (const Case& c : cases) {
    CDynamicColorData data(1, c.hover);
    ASSERT_TRUE(data.update(c.tone, -1, -1, c.brightness, c.contrast, 1.0, c.hoverBrightness)) << c.what;
    for (const Expected& e : c.ramp)
      EXPECT_EQ(shade(data.ramp(0), e.index), e.rgb) << c.what << " shade " << e.index;
    for (const Expected& e : c.hoverRamp)
      EXPECT_EQ(shade(data.hoverRamp(), e.index), e.rgb) << c.what << " hover shade " << e.index;
    // The opacity passed to update, 1.0 here, is what the ramp reports.
    EXPECT_EQ(data.ramp(0)->getOpacity(), 1.0);
  }
}

// With three tones across five ramps, the even ramps match single-tone ramps of each stop. The odd
// ramps match the average of their neighbours: each channel is 255/2 = 127.5, rounded to 128 =
// 0x80, giving 0x808000 and 0x008080.
TEST(DynamicColorData, GradientStopsAndMidpoints)
{
  // Contrast 1 keeps every shade at the ramp's colour, so shade 255 shows
  // the colour each ramp was computed from.
  CDynamicColorData three(3, false);
  ASSERT_TRUE(three.update(0x000000, 0xffffff, -1, 0, 1.0, 1.0, 0));
  EXPECT_EQ(shade(three.ramp(1), 255), (Rgb{128, 128, 128})); // 127.5 rounds away from zero

  CDynamicColorData five(5, false);
  ASSERT_TRUE(five.update(0xff0000, 0x00ff00, 0x0000ff, 0, 1.0, 1.0, 0));
  CDynamicColorData single(1, false);
  // The -1 slots only keep the array aligned with five.ramp(i); just indices 0, 2 and 4 are read.
  const int32_t stops[] = {0xff0000, -1, 0x00ff00, -1, 0x0000ff};
  for (int32_t i : {0, 2, 4}) {
    ASSERT_TRUE(single.update(stops[i], -1, -1, 0, 1.0, 1.0, 0));
    EXPECT_EQ(shade(five.ramp(i), 255), shade(single.ramp(0), 255)) << "ramp " << i;
  }
  for (const auto& mid : {std::pair<int32_t, int32_t>{1, 0x808000}, {3, 0x008080}}) {
    ASSERT_TRUE(single.update(mid.second, -1, -1, 0, 1.0, 1.0, 0));
    EXPECT_EQ(shade(five.ramp(mid.first), 255), shade(single.ramp(0), 255)) << "ramp " << mid.first;
  }
}

TEST(DynamicColorData, RecomputesOnlyBeyondTheTolerance)
{
  CDynamicColorData data(1, true);
  ASSERT_TRUE(data.update(0xffa443, -1, -1, 10.0, 0.5, 1.0, 6.0));
  const uint32_t changes = data.ramp(0)->getChangeCount();
  // A relative change of 2.2e-16 in brightness must count as unchanged and leave the change count
  // alone. The table's first row, at 1e-15, must count as a change, so the tolerance lies between
  // the two.
  const double within = 10.0 * (1 + 2.2e-16);
  EXPECT_FALSE(data.update(0xffa443, -1, -1, within, 0.5, 1.0, 6.0));
  EXPECT_EQ(data.ramp(0)->getChangeCount(), changes);
  struct Change
  {
    const char* what;
    int32_t tone, tone2, tone3;
    double brightness, contrast, opacity, hover;
  } changesTable[] = {
      {"brightness", 0xffa443, -1, -1, 10.0 * (1 + 1e-15), 0.5, 1.0, 6.0},
      {"contrast", 0xffa443, -1, -1, 10.0, 0.51, 1.0, 6.0},
      {"opacity", 0xffa443, -1, -1, 10.0, 0.51, 0.9, 6.0},
      {"hover brightness", 0xffa443, -1, -1, 10.0, 0.51, 0.9, 7.0},
      {"tone", 0xffa444, -1, -1, 10.0, 0.51, 0.9, 7.0},
      {"tone2", 0xffa444, 0, -1, 10.0, 0.51, 0.9, 7.0},
      {"tone3", 0xffa444, 0, 0, 10.0, 0.51, 0.9, 7.0},
  };
  for (const Change& c : changesTable)
    EXPECT_TRUE(data.update(c.tone, c.tone2, c.tone3, c.brightness, c.contrast, c.opacity, c.hover)) << c.what;
  // A NaN never equals what is stored: computed every time, into bytes.
  EXPECT_TRUE(data.update(0, -1, -1, std::nan(""), 0.5, 1.0, 0));
  EXPECT_TRUE(data.update(0, -1, -1, std::nan(""), 0.5, 1.0, 0));
}

TEST(DynamicColorData, NewRampsAreFlatGreyAndPositionsPickRamps)
{
  CDynamicColorData data(5, false);
  // A record that was never updated reports brightness -1 and tone -1.
  EXPECT_EQ(data.brightness(), -1.0);
  EXPECT_EQ(data.tone(), -1);
  for (int32_t i = 0; i < 5; ++i) {
    ASSERT_NE(data.ramp(i)->getRamp(), nullptr);
    // Every new ramp is flat grey 64 at any shade, with a change count of 0.
    EXPECT_EQ(shade(data.ramp(i), 200), (Rgb{64, 64, 64}));
    EXPECT_EQ(data.ramp(i)->getChangeCount(), 0u);
  }
  struct Pick
  {
    double position;
    int32_t ramp;
  } picks[] = {{0.0, 0}, {1.0, 4}, {0.5, 2}, {0.125, 1} /* 0.5 rounds up */, {0.1, 0},
               {2.0, 0}, {-1.0, 0}, {1.1, 4} /* 4.4 rounds to 4 */, {std::nan(""), 0},
               {std::numeric_limits<double>::infinity(), 0}};
  for (const Pick& p : picks)
    EXPECT_EQ(data.rampAt(p.position), data.ramp(p.ramp)) << p.position;
  CDynamicColorData four(4, false);
  EXPECT_EQ(four.rampAt(0.5), four.ramp(2)); // 1.5 rounds to 2
}

// Serialises the record through write() and copies the buffer out, so records can be compared byte
// for byte. Any error line from write fails the calling test.
std::vector<uint8_t> recordOf(const CDynamicColorData& data)
{
  zan::CWriteSeqBuffer out;
  EXPECT_EQ(zantest::firstLine(data.write(out)), "");
  std::vector<uint8_t> bytes(out.getSize());
  out.copyTo(bytes.data());
  return bytes;
}

TEST(DynamicColorData, RecordRoundTripsWithAndWithoutHover)
{
  for (bool hover : {false, true}) {
    CDynamicColorData data(2, hover);
    ASSERT_TRUE(data.update(0x3971b8, 0xffe672, -1, -3, 0.4, 0.75, 6));
    const std::vector<uint8_t> record = recordOf(data);
    // The record holds four 8-byte fields, four 4-byte fields, 776 bytes per ramp, a one-byte
    // hover flag, and one more 776-byte ramp when hoverable. For two ramps this is 32 + 16 + 1552
    // + 1 = 1601 bytes, or 2377 with hover.
    EXPECT_EQ(record.size(), size_t(4 * 8 + 4 * 4 + 2 * 776 + 1 + (hover ? 776 : 0)));

    // The target starts with one ramp and the opposite hover flag, so the read must replace both
    // the ramp count and the hover ramp.
    CDynamicColorData copy(1, !hover);
    zan::CMemoryReader reader(record.data(), int32_t(record.size()));
    ASSERT_EQ(zantest::firstLine(copy.read(reader)), "");
    EXPECT_EQ(recordOf(copy), record);
    EXPECT_EQ(copy.rampCount(), 2);
    EXPECT_EQ(copy.hoverRamp() != nullptr, hover);
    // The stored settings stand: the same update computes nothing.
    EXPECT_FALSE(copy.update(0x3971b8, 0xffe672, -1, -3, 0.4, 0.75, 6));
  }
}

TEST(DynamicColorData, BadRecordsChangeNothing)
{
  CDynamicColorData source(1, true);
  ASSERT_TRUE(source.update(0xffa443, -1, -1, 0, 0.5, 1, 6));
  const std::vector<uint8_t> good = recordOf(source);
  // The ramp count follows the four 8-byte fields and three 4-byte fields, at byte 44. The hover
  // flag follows the count and the one 776-byte ramp, at byte 824.
  const size_t countAt = 4 * 8 + 3 * 4;
  auto withCount = [&](int32_t count) {
    std::vector<uint8_t> bytes = good;
    std::memcpy(&bytes[countAt], &count, 4);
    return bytes;
  };
  auto withFlag = [&](uint8_t flag) {
    std::vector<uint8_t> bytes = good;
    bytes[countAt + 4 + 776] = flag;
    return bytes;
  };
  // Every failing case must leave the target as constructed: three flat-grey ramps, tone -1, and
  // the same number of live pool blocks. A flag of 7 still reads as hoverable.
  struct Case
  {
    const char* what;
    std::vector<uint8_t> bytes;
    bool fails;
  } cases[] = {
      {"cut in the settings", std::vector<uint8_t>(good.begin(), good.begin() + 20), true},
      {"cut inside a ramp", std::vector<uint8_t>(good.begin(), good.begin() + countAt + 4 + 400), true},
      {"cut before the hover ramp", std::vector<uint8_t>(good.begin(), good.end() - 776), true},
      {"no ramps", withCount(0), true},
      {"negative ramp count", withCount(-3), true},
      {"more ramps than bytes", withCount(1000000), true},
      {"any non-zero hover flag", withFlag(7), false},
  };
  for (const Case& c : cases) {
    CDynamicColorData data(3, false);
    // Taken before the read, so a failed read is shown to free whatever it allocated.
    const uint64_t live = zan::CMemPool::countLiveBlocks();
    zan::CMemoryReader reader(c.bytes.data(), int32_t(c.bytes.size()));
    const std::string failure = zantest::firstLine(data.read(reader));
    EXPECT_EQ(!failure.empty(), c.fails) << c.what << ": " << failure;
    if (c.fails) {
      EXPECT_EQ(data.rampCount(), 3) << c.what;
      EXPECT_EQ(data.tone(), -1) << c.what;
      EXPECT_EQ(shade(data.ramp(0), 255), (Rgb{64, 64, 64})) << c.what;
      EXPECT_EQ(zan::CMemPool::countLiveBlocks(), live) << c.what;
    } else {
      EXPECT_NE(data.hoverRamp(), nullptr) << c.what;
    }
  }
  CDynamicColorData data(1, false);
  std::vector<uint8_t> negative = withCount(-3);
  zan::CMemoryReader negativeReader(negative.data(), int32_t(negative.size()));
  // The message for a negative count names the value read.
  EXPECT_EQ(zantest::firstLine(data.read(negativeReader)), "Invalid ramp count -3.");
}

} // namespace
