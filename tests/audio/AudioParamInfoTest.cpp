// Parameter descriptions: converter paths, ranges from definition texts and
// the description record.

#include "Sources/Audio/Params/AudioParamConverter.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "tests/audio/ParamInfoTestUtil.h"

#include <string>

using zan::CAudioParamInfo;
using zan::CMemoryReader;
using zan::CWriteSeqBuffer;
using zantest::Bytes;
using zantest::firstLine;
using zantest::putU32;
using zantest::text;

namespace {

class ParamInfo : public zantest::ParamWorld
{
protected:
  Bytes record(const CAudioParamInfo& info)
  {
    CWriteSeqBuffer out;
    EXPECT_EQ(firstLine(info.save(out)), "");
    return zantest::bytesOf(out);
  }

  std::string load(CAudioParamInfo& info, const Bytes& b)
  {
    CMemoryReader reader(b.data(), int32_t(b.size()));
    return firstLine(info.load(reader));
  }

  // Layout and converter names only: what parseMinMaxValues needs.
  void withConverters(CAudioParamInfo& info, std::initializer_list<const char*> paths,
                      uint32_t dataType = zan::kParamFloat)
  {
    zan::CAudioParamLayout layout;
    layout.elementSize = int32_t(paths.size());
    layout.dataType = dataType;
    info.setLayout(layout);
    for (const char* p : paths)
      info.addConverterName(p);
    ASSERT_EQ(firstLine(info.parseConverterNames()), "");
  }
};

TEST_F(ParamInfo, RecordRoundTripResolvesEveryConverter)
{
  CAudioParamInfo info;
  withConverters(info, {"shared::real", "gain"});
  ASSERT_EQ(firstLine(info.parseMinMaxValues("0 0", "1 1")), "");
  info.setRegistryFlags(true, false, true);
  info.setNames("Width", "audio.modMain.width", "tbqz");
  info.addStateName("Narrow", "Nrw");
  info.addSwitch(0, "Off");
  ASSERT_EQ(firstLine(info.defaults().parseDefValues("0.5 0;1 0,0 -6", info)), "");

  CAudioParamInfo back;
  ASSERT_EQ(load(back, record(info)), "");
  EXPECT_EQ(back.getLayout(), info.getLayout());
  EXPECT_TRUE(back.isGlobal());
  EXPECT_FALSE(back.isStorable());
  EXPECT_TRUE(back.isPersistent());
  EXPECT_EQ(text(back.getVisualName()), "Width");
  EXPECT_EQ(text(back.getFullName()), "audio.modMain.width");
  EXPECT_EQ(text(back.getRegistryName()), "tbqz");
  ASSERT_EQ(back.getConverterCount(), 2);
  EXPECT_EQ(back.getConverter(0), shared->findObject("real"));
  EXPECT_EQ(back.getConverter(1), shared->findObject("gain"));
  ASSERT_EQ(back.getRangeCount(), 2);
  // The gain converter reads its texts as decibels: 0 dB is 1.
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(back.getMinValue(i), info.getMinValue(i)) << i;
    EXPECT_EQ(back.getMaxValue(i), info.getMaxValue(i)) << i;
  }
  EXPECT_EQ(back.getMinValue(1), 1.0);
  EXPECT_EQ(text(back.getStateShortNames()[0]), "Nrw");
  zan::CString name;
  EXPECT_TRUE(back.getSwitchName(0.001, name));
  EXPECT_EQ(text(name), "Off");
  const zan::CAudioParamStorage& d = back.getDefaults();
  ASSERT_EQ(d.getGroupCount(), 2);
  EXPECT_EQ(d.getElementCount(1), 2);
  EXPECT_EQ(d.getBaseValues().count(), 2); // the first group
  EXPECT_EQ(record(back), record(info));
}

TEST_F(ParamInfo, RangeTextsAreReadThroughTheConverters)
{
  struct Case
  {
    const char* minText;
    const char* maxText;
    const char* failure;
  };
  const Case cases[] = {
      {"0", "1 1", "Not enough minimum values defined 1 (should be 2)."},
      {"  0   0 ", "1", "Not enough maximum values defined 1 (should be 2)."},
      {"0 5", "1 5", "Zero default min-max values difference detected in element 1."},
      {"5 0 surplus", "-5 -6", ""},
  };
  for (const Case& c : cases) {
    CAudioParamInfo info;
    withConverters(info, {"real", "real"});
    EXPECT_EQ(firstLine(info.parseMinMaxValues(c.minText, c.maxText)), c.failure) << c.minText;
  }
  CAudioParamInfo info;
  withConverters(info, {"real", "real"});
  ASSERT_EQ(firstLine(info.parseMinMaxValues("5 0", "-5 -6")), "");
  EXPECT_EQ(info.getMinValue(0), 5.0);
  EXPECT_EQ(info.getMaxValue(1), -6.0);

  CAudioParamInfo strings;
  withConverters(strings, {"text"}, zan::kParamString);
  ASSERT_EQ(firstLine(strings.parseMinMaxValues("3", "3")), "");
  EXPECT_EQ(strings.getMinValue(0), 0.0);
  EXPECT_EQ(strings.getMaxValue(0), 8388608.0);
}

TEST_F(ParamInfo, EveryElementNeedsAConverterThatResolves)
{
  struct Case
  {
    std::initializer_list<const char*> names;
    int32_t elementSize;
    const char* failure;
  };
  const Case cases[] = {
      {{""}, 1, "Audio parameter converter '' not found."},
      {{"real", "nothing.here"}, 2, "Audio parameter converter 'nothing.here' not found."},
      {{"shared::"}, 1, "Audio parameter converter 'shared::' not found."},
      {{"real"}, 2, "Not enough converters defined 1 (should be 2)."},
  };
  for (const Case& c : cases) {
    CAudioParamInfo info;
    zan::CAudioParamLayout layout;
    layout.elementSize = c.elementSize;
    info.setLayout(layout);
    for (const char* n : c.names)
      info.addConverterName(n);
    EXPECT_EQ(firstLine(info.parseConverterNames()), c.failure);
  }
  // An object that is no converter.
  add(shared, "plain");
  CAudioParamInfo info;
  info.addConverterName("plain");
  EXPECT_EQ(firstLine(info.parseConverterNames()), "Audio parameter converter 'plain' not found.");
}

// A description built through its setters without a default text has a
// defaults storage that never took a layout; its record still carries the
// description's own layout, so a reader loads it.
TEST_F(ParamInfo, DescriptionsWithoutDefaultsWriteTheirOwnLayout)
{
  struct Case
  {
    const char* what;
    uint32_t dataType;
    int32_t elementSize;
    const char* converter;
  };
  const Case cases[] = {{"raw", zan::kParamRaw, 1, "shared::text"},
                        {"string", zan::kParamString, 1, "shared::text"},
                        {"float pairs", zan::kParamFloat, 2, "shared::real"},
                        {"float", zan::kParamFloat, 1, "shared::real"}};
  for (const Case& c : cases) {
    CAudioParamInfo info;
    describe(info, c.elementSize, nullptr, c.dataType, c.converter);
    ASSERT_FALSE(info.getDefaults().isInitialised()) << c.what;
    CAudioParamInfo loaded;
    ASSERT_EQ(load(loaded, record(info)), "") << c.what;
    EXPECT_EQ(loaded.getLayout(), info.getLayout()) << c.what;
    EXPECT_EQ(loaded.getDefaults().getLayout(), info.getLayout()) << c.what;
    EXPECT_EQ(loaded.getDefaults().getGroupCount(), 0) << c.what;
    EXPECT_TRUE(loaded.getDefaults().getBaseValues().isEmpty()) << c.what;
  }
}

TEST_F(ParamInfo, DamagedRecordsAreRefusedAndLoadNewDropsTheDescription)
{
  CAudioParamInfo info;
  describe(info, 1, "0");
  const Bytes good = record(info);
  // Field offsets: the three names are empty here.
  const size_t elementSizeAt = 4 * 4 + 3 * 4;
  const size_t stateCountAt = elementSizeAt + 4 * 4 + (4 + std::string("shared::real").size() + 16);
  ASSERT_EQ(zantest::u32At(good, stateCountAt), 0u);
  struct Case
  {
    const char* what;
    size_t at;
    uint32_t value;
    const char* failure;
  };
  const Case cases[] = {
      {"version", 0, 2, "Unsupported data set version 2."},
      {"element size 0", elementSizeAt, 0, "Unsupported layout (esize=0, dtype=0)."},
      {"data type 3", elementSizeAt + 4, 3, "Unsupported layout (esize=1, dtype=3)."},
      {"element size", elementSizeAt, 1000000000u, "Count 1000000000 of 20-byte entries beyond"},
      {"NaN minimum", elementSizeAt + 16 + 4 + 12 + 4, 0xFFF80000u, "Invalid range of element 0."},
      {"state count", stateCountAt, 0x7FFFFFFFu, "Count 2147483647 of 8-byte entries beyond"},
      {"switch count", stateCountAt + 4, 0xFFFFFFFFu, "Count 4294967295 too large."},
      {"defaults' layout", stateCountAt + 8 + 4, 3, "Unsupported storage format (esize=3"},
  };
  for (const Case& c : cases) {
    Bytes b = good;
    std::memcpy(b.data() + c.at, &c.value, 4);
    CMemoryReader reader(b.data(), int32_t(b.size()));
    zan::COwnedPtr<CAudioParamInfo> made;
    zantest::LargestAllocation watch;
    const std::string failure = firstLine(CAudioParamInfo::loadNew(made, reader));
    EXPECT_EQ(failure.rfind(c.failure, 0), 0u) << c.what << ": " << failure;
    EXPECT_FALSE(made) << c.what;
    EXPECT_LT(watch.largest(), size_t(1) << 20) << c.what;
  }
  // A held description is loaded in place.
  zan::COwnedPtr<CAudioParamInfo> held;
  CAudioParamInfo* kept = held.create();
  CMemoryReader reader(good.data(), int32_t(good.size()));
  ASSERT_EQ(firstLine(CAudioParamInfo::loadNew(held, reader)), "");
  EXPECT_EQ(held.get(), kept);
  EXPECT_EQ(held->getConverter(0), shared->findObject("real"));
}

} // namespace
