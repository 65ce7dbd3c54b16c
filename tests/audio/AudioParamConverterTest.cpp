// The converter mappings between normalised, plain and display values, the
// settings read at initialisation, and the product's converter objects
// loaded from definition data.

#include "Sources/Audio/Converters/AudioParamConverterEnum.h"
#include "Sources/Audio/Converters/AudioParamConverterGain.h"
#include "Sources/Audio/Converters/AudioParamConverterTime.h"
#include "Sources/Core/Streams/ResourceReader.h"
#include "tests/audio/ConverterTestUtil.h"

#include <cmath>
#include <string>

namespace zan {
extern const CResourceRow gConverterTestResources[];
}

using zan::CAudioParamConverter;
using zan::CAudioParamConverterLog;
using zantest::firstLine;
using zantest::Range;
using zantest::text;

namespace {

using ConverterMapping = zantest::ConverterWorld;

// Each row runs forward (n to the value) and back.
TEST_F(ConverterMapping, LogarithmicMappingBothWays)
{
  struct Case
  {
    const char* power;
    const char* threshold;
    double lo, hi, n, value;
  } cases[] = {
      {"1.0", "-1.0", 20, 20000, 0, 20},
      {"1.0", "-1.0", 20, 20000, 0.5, 632.4555320336759},
      {"1.0", "-1.0", 20, 20000, 1, 20000},
      {"2", "-1.0", 20, 20000, 0.25, 632.4555320336759},
      {"0.5", "-1.0", 20, 20000, 0.25, 20 * std::pow(1000.0, 0.0625)},
      {"1.0", "0.5", 0.1, 10, 0.25, 0.31622776601683794},
      {"1.0", "0.5", 0.1, 10, 0.5, 1.0},
      {"1.0", "0.5", 0.1, 10, 0.75, 3.1622776601683795},
      {"2", "0.5", 0.1, 10, 0.125, 0.31622776601683794}, // the power shapes the lower segment
      {"2", "0.5", 0.1, 10, 0.75, 3.1622776601683795},   // and leaves the upper one alone
      // Threshold 1: everything below is the lower segment, n = 1 gives hi.
      {"1.0", "1", 0.1, 10, 0.5, 0.31622776601683794},
      {"1.0", "1", 0.1, 10, 1, 10},
  };
  for (const Case& c : cases) {
    auto* cvt = make<CAudioParamConverterLog>("audio:cvt-freq", {{"scale-power", c.power}, {"scale-threshold", c.threshold}});
    ASSERT_NE(cvt, nullptr);
    const Range desc(c.lo, c.hi);
    const std::string row = std::string(c.power) + " " + c.threshold + " n " + std::to_string(c.n);
    EXPECT_NEAR(cvt->normalisedToValue(desc, 0, c.n), c.value, c.value * 1e-12) << row;
    if (c.n < 1 || std::string(c.threshold) != "1") {
      EXPECT_NEAR(cvt->valueToNormalised(desc, 0, c.value), c.n, 1e-12) << row;
    }
    // Display numbers are plain values here.
    EXPECT_NEAR(cvt->normalisedToDisplay(desc, 0, c.n), c.value, c.value * 1e-12) << row;
  }
}

// The ends of a range are its bounds to the bit: a value a step outside it
// would be stored, then clamped by the next load, and a saved state would no
// longer reload to the same bytes.
TEST_F(ConverterMapping, TheEndsOfALogarithmicRangeAreItsBounds)
{
  auto* freq = make<CAudioParamConverterLog>("audio:cvt-freq", {{"scale-power", "1.0"}, {"scale-threshold", "-1.0"}});
  auto* shaped = make<CAudioParamConverterLog>("audio:cvt-freq", {{"scale-power", "2"}, {"scale-threshold", "-1.0"}});
  auto* split = make<CAudioParamConverterLog>("audio:cvt-freq", {{"scale-power", "1.0"}, {"scale-threshold", "0.5"}});
  auto* logTime = make("audio:cvt-time", {{"scale", "1"}, {"is-log", "true"}});
  ASSERT_TRUE(freq && shaped && split && logTime);
  struct Case
  {
    const CAudioParamConverter* cvt;
    double lo, hi;
  } cases[] = {
      {freq, 5, 1000},        // exp(log(5)) alone is 4.999999999999999
      {freq, 2000, 21000},
      {freq, 20, 21000},
      {shaped, 5, 1000},
      {split, 0.0316227766016838, 3.981071705534973},
      {logTime, 0.001, 0.25},
      {logTime, 0.2, 10},
  };
  for (const Case& c : cases) {
    const Range desc(c.lo, c.hi);
    EXPECT_EQ(c.cvt->normalisedToValue(desc, 0, 0), c.lo) << text(c.cvt->tag) << " " << c.lo;
    EXPECT_EQ(c.cvt->normalisedToValue(desc, 0, 1), c.hi) << text(c.cvt->tag) << " " << c.hi;
  }
}

TEST_F(ConverterMapping, LinearAndWholeNumberMappings)
{
  auto* real = make("audio:cvt-real", {});
  auto* round = make("audio:cvt-enum", {});
  struct Case
  {
    CAudioParamConverter* cvt;
    double lo, hi, n, value;
  } cases[] = {
      {real, 10, 0, 0.25, 7.5}, // reversed range
      {real, 0, 10, 1.5, 15},   // no clamp either way
      {round, 0, 3, 0.5, 2},    // 1.5 away from zero
      {round, 0, 3, 0.49, 1},
      {round, -3, 0, 0.5, -2},  // -1.5 away from zero
  };
  for (const Case& c : cases) {
    const Range desc(c.lo, c.hi);
    EXPECT_DOUBLE_EQ(c.cvt->normalisedToValue(desc, 0, c.n), c.value) << c.lo << ".." << c.hi << " n " << c.n;
  }
  // The way back is linear and unclamped; display numbers are clamped first.
  const Range reversed(10, 0);
  EXPECT_DOUBLE_EQ(real->displayToNormalised(reversed, 0, 12), 0);
  const Range range(0, 10);
  EXPECT_DOUBLE_EQ(real->valueToNormalised(range, 0, -5), -0.5);
  EXPECT_DOUBLE_EQ(real->displayToNormalised(range, 0, -5), 0);
  EXPECT_DOUBLE_EQ(round->valueToNormalised(Range(0, 3), 0, 2), 2.0 / 3);
}

// Converters whose display unit differs from the plain one: the display
// mapping and its inverse, which clamps the display number into the range.
TEST_F(ConverterMapping, DisplayNumbersInTheirOwnUnits)
{
  auto* gain = make("audio:cvt-gain", {{"decimals", "1"}});
  auto* percent = make("audio:cvt-percent", {});
  auto* ms = make("audio:cvt-time", {{"scale", "0.001"}});
  auto* bw = make("audio:cvt-bw", {});
  const Range gainRange(zan::CAudioParamConverterGain::toFactor(-30), zan::CAudioParamConverterGain::toFactor(12));
  const Range unit(0, 1);
  const Range time(0.01, 0.15);
  const Range octaves(0.1, 4);
  struct Case
  {
    CAudioParamConverter* cvt;
    const zan::CAudioParamInfo& desc;
    double n, display;
  } cases[] = {
      {gain, gainRange, 0, -30},
      {gain, gainRange, 1, 12},
      {gain, gainRange, 0.5, -9}, // halfway in decibels
      {percent, unit, 0.75, 75},
      {ms, time, 0.5, 45}, // squared: 10 + 0.25 x 140
      {bw, octaves, 0.5, 1.075},
  };
  for (const Case& c : cases) {
    const double shown = c.cvt->normalisedToDisplay(c.desc, 0, c.n);
    EXPECT_NEAR(shown, c.display, 1e-9) << text(c.cvt->tag) << " n " << c.n;
    EXPECT_NEAR(c.cvt->displayToNormalised(c.desc, 0, c.display), c.n, 1e-9) << text(c.cvt->tag);
  }
  EXPECT_DOUBLE_EQ(gain->displayToNormalised(gainRange, 0, 40), 1);
  EXPECT_DOUBLE_EQ(percent->displayToNormalised(unit, 0, 150), 1);
  EXPECT_DOUBLE_EQ(ms->displayToNormalised(time, 0, 5), 0);
  EXPECT_NEAR(bw->valueToNormalised(octaves, 0, 1.075), 0.5, 1e-12);

  // Log and exact time mappings.
  auto* logTime = make("audio:cvt-time", {{"scale", "1"}, {"is-log", "true"}});
  auto* exactTime = make("audio:cvt-time", {{"scale", "1"}, {"is-exact", "true"}});
  const Range seconds(0.1, 10);
  EXPECT_NEAR(logTime->normalisedToValue(seconds, 0, 0.5), 1, 1e-12);
  EXPECT_NEAR(logTime->valueToNormalised(seconds, 0, 1), 0.5, 1e-12);
  EXPECT_NEAR(exactTime->normalisedToValue(seconds, 0, 0.5), 5.05, 1e-12);
  EXPECT_NEAR(exactTime->valueToNormalised(seconds, 0, 5.05), 0.5, 1e-12);
}

TEST_F(ConverterMapping, LogarithmicSettingsAreCheckedAtInit)
{
  struct Case
  {
    const char* power;
    const char* threshold;
    const char* failure;
    double p, t;
  } cases[] = {
      {"0", "-1.0", "Invalid 'scale-power' attribute value 0 specified.", 0, 0},
      {"-1", "-1.0", "Invalid 'scale-power' attribute value -1 specified.", 0, 0},
      {"abc", "-1.0", "", 1.0, -1.0},
      {"", "", "", 1.0, -1.0},
      {"2.5", "0.3", "", 2.5, 0.3},
      {"1", "1", "", 1.0, 1.0},
      {"1", "1.01", "Invalid 'scale-threshold' attribute value 1.01 specified.", 0, 0},
      {"1", "x", "", 1.0, -1.0},
  };
  for (const Case& c : cases) {
    zan::CError* report = nullptr;
    auto* cvt = make<CAudioParamConverterLog>("audio:cvt-freq", {{"scale-power", c.power}, {"scale-threshold", c.threshold}},
                                              &report);
    ASSERT_NE(cvt, nullptr);
    if (*c.failure) {
      ASSERT_NE(report, nullptr) << c.power << " " << c.threshold;
      const auto lines = zantest::linesOf(report);
      EXPECT_EQ(lines[0], c.failure);
      EXPECT_NE(lines[1].find("Sources/Audio/Params/AudioParamConverter.cpp( "), std::string::npos) << lines[1];
      EXPECT_NE(lines[1].find(" // " + text(cvt->getFullName())), std::string::npos) << lines[1];
      zan::CError::destroy(report);
    } else {
      EXPECT_EQ(firstLine(report), "") << c.power << " " << c.threshold;
      EXPECT_EQ(cvt->getScalePower(), c.p);
      EXPECT_EQ(cvt->getScaleThreshold(), c.t);
    }
  }
  // The gain converter passes the failure on with its own location line.
  zan::CError* report = nullptr;
  make("audio:cvt-gain", {{"scale-power", "0"}}, &report);
  ASSERT_NE(report, nullptr);
  const auto lines = zantest::linesOf(report);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[2].find("AudioParamConverterGain.cpp( "), std::string::npos) << lines[2];
  zan::CError::destroy(report);
}

TEST_F(ConverterMapping, DecimalsAndScaleAreCheckedAtInit)
{
  struct Case
  {
    const char* type;
    const char* name;
    const char* value;
    const char* failure;
  } cases[] = {
      {"audio:cvt-gain", "decimals", "11", "Invalid 'decimals' attribute value 11 specified."},
      {"audio:cvt-gain", "decimals", "-1", "Invalid 'decimals' attribute value -1 specified."},
      {"audio:cvt-gain", "decimals", "10", ""},
      {"audio:cvt-real", "decimals", "11", "Invalid decimals 11 specified."},
      {"audio:cvt-real", "decimals", "abc", ""},
      {"audio:cvt-time", "scale", "-0.5", "Invalid scale -0.5000 specified."},
      {"audio:cvt-time", "scale", "0", "Invalid scale 0.0000 specified."},
      {"audio:cvt-time", "scale", "abc", "Invalid scale 0.0000 specified."},
      {"audio:cvt-time", "scale", "0.001", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(initFailure(c.type, {{c.name, c.value}}), c.failure) << c.type << " " << c.value;
  // "scale" is required.
  EXPECT_EQ(initFailure("audio:cvt-time", {}), "Invalid scale 0.0000 specified.");
}

TEST_F(ConverterMapping, LabelAndDiscreteFlagAreReadAfterTheChildren)
{
  auto* gain = make("audio:cvt-gain", {{"label", "dB"}});
  EXPECT_EQ(text(gain->getLabel()), "dB");
  EXPECT_FALSE(gain->isDiscrete());
  auto* cvtEnum = make("audio:cvt-enum", {{"is-discrete", "true"}});
  EXPECT_TRUE(cvtEnum->getLabel().isEmpty());
  EXPECT_TRUE(cvtEnum->isDiscrete());
  // Later changes are not observed: converters have no handler for them.
  set(gain, "label", "Hz");
  EXPECT_EQ(text(gain->getLabel()), "dB");
}

// The product's ten converter objects as its shared definition data holds
// them, loaded from a compiled document, found by path and in working order.
class ProductConverters : public zantest::ConverterWorld
{
protected:
  static void SetUpTestSuite() { zan::registerResourceTable(zan::gConverterTestResources); }

  template <class T = CAudioParamConverter>
  T* find(const char* name)
  {
    zan::CObject* o = root->findObject(zan::CString("shared::audio.paramcvt.") + name);
    EXPECT_NE(o, nullptr) << name;
    return dynamic_cast<T*>(o);
  }
};

TEST_F(ProductConverters, LoadWithoutAReportAndResolveByPath)
{
  ASSERT_EQ(firstLine(shared->loadXMLData("ProductConverters.xml", true)), "");
  struct Case
  {
    const char* name;
    const char* type;
    const char* label;
    bool discrete;
  } cases[] = {
      {"gain", "audio:cvt-gain", "dB", false},   {"freq", "audio:cvt-freq", "Hz", false},
      {"bw", "audio:cvt-bw", "Oct", false},      {"text", "audio:cvt-text", "", true},
      {"real", "audio:cvt-real", "", false},     {"percent", "audio:cvt-percent", "%", false},
      {"time", "audio:cvt-time", "ms", false},   {"time-sec", "audio:cvt-time", "s", false},
      {"enum", "audio:cvt-enum", "", true},      {"enum-enable", "audio:cvt-enum", "", true},
  };
  for (const Case& c : cases) {
    CAudioParamConverter* cvt = find(c.name);
    ASSERT_NE(cvt, nullptr) << c.name;
    EXPECT_EQ(text(cvt->tag), c.type);
    EXPECT_EQ(text(cvt->getLabel()), c.label) << c.name;
    EXPECT_EQ(cvt->isDiscrete(), c.discrete) << c.name;
  }
  EXPECT_EQ(find<zan::CAudioParamConverterGain>("gain")->getDecimals(), 1);
  EXPECT_EQ(find<zan::CAudioParamConverterTime>("time")->getScale(), 0.001);
  EXPECT_EQ(find<zan::CAudioParamConverterTime>("time-sec")->getScale(), 1.0);
  auto* enable = find<zan::CAudioParamConverterEnum>("enum-enable");
  EXPECT_TRUE(enable->isBoolean());
  EXPECT_EQ(enable->getStateNames().count(), 2);
  EXPECT_FALSE(find<zan::CAudioParamConverterEnum>("enum")->isBoolean());

  // In use: the product's reverb time in milliseconds, a wet gain, a switch.
  const Range rt60(0.2, 10);
  EXPECT_EQ(text(find("time")->formatText(rt60, 0, nullptr, zan::kDisplayFull, 3.0)), "3000");
  const Range wet(zan::CAudioParamConverterGain::toFactor(-30), zan::CAudioParamConverterGain::toFactor(12));
  EXPECT_EQ(text(find("gain")->formatText(wet, 0, nullptr, zan::kDisplayFull, 0.5)), "-6.0");
  EXPECT_EQ(text(enable->formatText(Range(0, 1), 0, nullptr, zan::kDisplayShort, 1)), "On");
}

} // namespace
