// What the eight concrete converters read from texts and write as texts:
// fallbacks and the recognised flag, clamping, display modes, switch values
// and state names.

#include "Sources/Audio/Converters/AudioParamConverterEnum.h"
#include "Sources/Audio/Converters/AudioParamConverterGain.h"
#include "Sources/Audio/Params/AudioParamData.h"
#include "tests/audio/ConverterTestUtil.h"
#include "tests/core/StringTestUtil.h"

#include <cmath>
#include <limits>
#include <string>

using zan::CAudioParamConverter;
using zan::CString;
using zantest::Range;
using zantest::text;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Parsed
{
  double value;
  bool ok;
};

Parsed parse(const CAudioParamConverter* cvt, const zan::CAudioParamInfo& desc, const CString& s, bool bounded = true)
{
  // The flag starts true for unbounded reads and false for bounded ones, so a converter that never
  // writes it fails every case expecting the other value.
  Parsed p{0, !bounded}; // a flag the converter must overwrite
  p.value = bounded ? cvt->parseText(desc, 0, s, &p.ok) : cvt->parseTextUnbounded(desc, 0, s, &p.ok);
  return p;
}

// Only the text-item converter is given parameter data; every other call passes none.
std::string format(const CAudioParamConverter* cvt, const zan::CAudioParamInfo& desc, uint32_t mode, double v,
                   const zan::CAudioParamData* data = nullptr)
{
  return text(cvt->formatText(desc, 0, data, mode, v));
}

struct FormatCase
{
  double value;
  uint32_t mode;
  const char* expected;
};

struct ParseCase
{
  const char* text;
  bool bounded;
  double value;
  bool ok;
};

class Converters : public zantest::ConverterWorld
{
protected:
  // Each failure message carries the converter's tag, the value and the mode, so one bad row can
  // be found among dozens.
  void expectFormats(const CAudioParamConverter* cvt, const zan::CAudioParamInfo& desc,
                     std::initializer_list<FormatCase> cases)
  {
    for (const FormatCase& c : cases)
      EXPECT_EQ(format(cvt, desc, c.mode, c.value), c.expected) << text(cvt->tag) << " " << c.value << " mode " << c.mode;
  }

  // With the default tolerance of 0, EXPECT_NEAR demands exact equality. Reads that go through a
  // logarithm or a scale pass a small tolerance instead.
  void expectParses(const CAudioParamConverter* cvt, const zan::CAudioParamInfo& desc,
                    std::initializer_list<ParseCase> cases, double tolerance = 0)
  {
    for (const ParseCase& c : cases) {
      const Parsed p = parse(cvt, desc, CString(c.text), c.bounded);
      EXPECT_NEAR(p.value, c.value, tolerance) << text(cvt->tag) << " '" << c.text << "' bounded " << c.bounded;
      EXPECT_EQ(p.ok, c.ok) << text(cvt->tag) << " '" << c.text << "' bounded " << c.bounded;
    }
  }
};

// Mode 0 keeps about three significant digits and switches to "k" once the value rounds to 1000:
// 999.4 gives "999" but 999.5 gives "1.00k". Mode 1 drops digits (12345 gives "12k"). Mode 3 gives
// two decimals with no "k". Non-finite values give empty text.
TEST_F(Converters, FrequencyTextsByMode)
{
  auto* freq = make("audio:cvt-freq", {});
  const Range desc(20, 21000);
  expectFormats(freq, desc,
                {
                    {9.949, 0, "9.9"},      {9.949, 1, "9.9"},       {9.949, 2, "9.9"},      {9.949, 3, "9.95"},
                    {9.95, 0, "10.0"},      {9.95, 1, "10"},         {99.94, 0, "99.9"},     {99.95, 0, "100"},
                    {641, 0, "641"},        {999.4, 0, "999"},       {999.4, 1, "999"},      {999.5, 0, "1.00k"},
                    {999.5, 1, "1000"},     {999.5, 2, "1.00k"},     {3300, 0, "3.30k"},     {9994, 0, "9.99k"},
                    {9994, 1, "10.0k"},     {9995, 0, "10.0k"},      {12345, 0, "12.3k"},    {12345, 1, "12k"},
                    {12345, 3, "12345.00"}, {20000, 1, "20k"},       {1000, 3, "1000.00"},   {-5, 0, "-5.0"},
                    {kNaN, 0, ""},          {kInf, 1, ""},           {-kInf, 3, ""},
                });
}

// A bounded read clamps to 20 .. 21000 and, on unrecognised text, falls back to the low end with
// the flag false. An unbounded read falls back to 0. A comma reads as a decimal point and "K" in
// either case works, but a space before the suffix is not accepted.
TEST_F(Converters, FrequencyTextsRead)
{
  auto* freq = make("audio:cvt-freq", {});
  const Range desc(20, 21000);
  expectParses(freq, desc,
               {
                   {"1.5k", true, 1500, true},  {"1,5K", true, 1500, true}, {"440", true, 440, true},
                   {"20 k", true, 20, false},   {"abc", true, 20, false},   {"k", true, 20, false},
                   {"50k", true, 21000, true},  {"5", true, 20, true},      {"", true, 20, false},
                   {"50k", false, 50000, true}, {"abc", false, 0, false},   {"k", false, 0, false},
               });
  // Wide texts read the same.
  EXPECT_EQ(parse(freq, desc, zantest::wideOf("2.5k")).value, 2500);
}

// A value close to a switch value formats as the switch's name. 1004 and 996 give "Mid" but 1006
// does not, and the name is read back case-sensitively.
TEST_F(Converters, SwitchValuesHaveTextsOfTheirOwn)
{
  auto* freq = make("audio:cvt-freq", {});
  auto* percent = make("audio:cvt-percent", {});
  Range hz(20, 21000);
  hz.addSwitch(1000, "Mid");
  hz.addSwitch(2000, "High"); // only the first switch counts
  expectFormats(freq, hz, {{1004, 0, "Mid"}, {996, 1, "Mid"}, {1006, 0, "1.01k"}, {2000, 0, "2.00k"}});
  expectParses(freq, hz, {{"Mid", true, 1000, true}, {"mid", true, 20, false}, {"High", true, 20, false}});

  Range fraction(0, 1);
  fraction.addSwitch(0, "Off"); // near 0 only the absolute tolerance counts
  // The tolerance at 0 lies between 0.004 and 0.006, since 0.006 formats as a number.
  expectFormats(percent, fraction, {{0.004, 0, "Off"}, {0.006, 0, "0.6"}, {0.006, 1, "1"}});
  Range outside(0, 1);
  outside.addSwitch(2, "Max"); // a switch value beyond the range is clamped when read
  // Even the unbounded read gives 1, not 2.
  expectParses(percent, outside, {{"Max", true, 1, true}, {"Max", false, 1, true}});
  expectParses(freq, hz, {{"Mid", false, 1000, true}});
}

// Values are gain factors and texts are decibels. 0.5 gives 20·log10(0.5) ≈ -6.02 dB, shown with
// the "decimals" attribute's one place in modes 0 to 2 and two places in mode 3. Zero and negative
// factors give "-inf", and -0.004 dB shows as "0.0" without a sign.
TEST_F(Converters, GainInDecibels)
{
  auto* gain = make("audio:cvt-gain", {{"decimals", "1"}});
  auto* whole = make("audio:cvt-gain", {});
  using Gain = zan::CAudioParamConverterGain;
  const Range desc(Gain::toFactor(-30), Gain::toFactor(12));
  expectFormats(gain, desc,
                {
                    {0.5, 0, "-6.0"},   {0.5, 1, "-6.0"},  {0.5, 2, "-6.0"}, {0.5, 3, "-6.02"},
                    {1.0, 0, "0.0"},    {1.0, 1, "0"},     {0.25, 1, "-12"}, {Gain::toFactor(9.94), 1, "9.9"},
                    {Gain::toFactor(9.96), 1, "10"},       {Gain::toFactor(0.004), 1, "0"},
                    {Gain::toFactor(-0.004), 0, "0.0"},    {0, 0, "-inf"},   {-1, 1, "-inf"},
                    {kNaN, 0, ""},      {kInf, 0, ""},
                });
  // Without "decimals", mode 0 shows whole decibels, while mode 3 still gives two places.
  expectFormats(whole, desc, {{0.5, 0, "-6"}, {0.5, 3, "-6.02"}});
  // Reading "-6" gives 10^(-6/20) ≈ 0.50119. "-inf" is not read back, and the unbounded fallback
  // is factor 1 (0 dB).
  expectParses(gain, desc,
               {
                   {"-6", true, 0.5011872336272722, true},
                   {"20", true, Gain::toFactor(12), true},
                   {"abc", true, Gain::toFactor(-30), false},
                   {"-inf", false, 1.0, false},
                   {"20", false, 10, true},
               },
               1e-12);
}

TEST_F(Converters, PercentRealAndBandwidthNumbers)
{
  auto* percent = make("audio:cvt-percent", {});
  auto* real = make("audio:cvt-real", {{"decimals", "2"}});
  auto* bw = make("audio:cvt-bw", {});
  const Range unit(0, 1);
  // Percent shows the factor times 100: 0.756 gives "75.6", or "76" in mode 1. Reading "150"
  // clamps to 1 only when bounded.
  expectFormats(percent, unit, {{0.756, 0, "75.6"}, {0.756, 1, "76"}, {0.756, 3, "75.6"}, {kNaN, 0, ""}});
  expectParses(percent, unit,
               {{"75", true, 0.75, true}, {"150", true, 1, true}, {"x", true, 0, false}, {"150", false, 1.5, true},
                {"x", false, 0, false}},
               1e-15);

  const Range wide(-100, 100);
  // With two decimals, -0.001 rounds to "0.00" without a minus sign, while -0.005 gives "-0.01".
  expectFormats(real, wide,
                {{-0.005, 0, "-0.01"}, {-0.001, 0, "0.00"}, {3.14159, 0, "3.14"}, {9.94, 1, "9.9"}, {9.95, 1, "10"},
                 {-9.95, 1, "-10"}, {3.14159, 3, "3.14"}, {kInf, 0, ""}});
  // Unrecognised text falls back to the range's low end when bounded and to 0 when unbounded.
  expectParses(real, wide, {{"2.5", true, 2.5, true}, {"x", true, -100, false}, {"x", false, 0, false}, {"500", false, 500, true}});

  const Range octaves(0.1, 4);
  expectFormats(bw, octaves, {{2.62, 0, "2.62"}, {2.62, 3, "2.620"}, {2.62, 1, "2.62"}, {kNaN, 3, ""}});
  // Unlike the other converters, the bandwidth converter's unbounded fallback is 0.001 rather than
  // 0.
  expectParses(bw, octaves, {{"x", false, 0.001, false}, {"x", true, 0.1, false}, {"9", true, 4, true}});
}

TEST_F(Converters, TimeTextsAtMillisecondScale)
{
  auto* ms = make("audio:cvt-time", {{"scale", "0.001"}});
  auto* precise = make("audio:cvt-time", {{"scale", "0.001"}, {"is-precise", "true"}});
  auto* exact = make("audio:cvt-time", {{"scale", "0.001"}, {"is-exact", "true"}});
  const Range desc(0.001, 10);
  expectFormats(ms, desc,
                {
                    {0.0094, 0, "9.40"},  {0.0095, 0, "9.5"},   {0.05, 0, "50.0"},   {0.0995, 0, "100"},
                    {3.0, 0, "3000"},     {0.00025, 0, "0.25"}, {-0.0094, 0, "-9.40"},
                    {0.00004, 1, "0"},    {0.0094, 1, "9.4"},   {0.15, 1, "150"},    {1.234, 1, "1.2*"},
                    {1.5, 1, "1.5*"},     {12.345, 1, "12*"},   {-1.5, 1, "-1.5*"},  {kNaN, 0, ""},
                    {kInf, 1, ""},
                });
  expectFormats(precise, desc, {{0.0095, 0, "9.50"}, {3.0, 0, "3000.0"}, {0.005, 0, "5.000"}, {1.234, 1, "1.2*"}});
  expectFormats(exact, desc, {{0.05, 0, "50.00"}, {3.0, 0, "3000.00"}});
  // Reading also applies the scale: "20000" becomes 20 s unbounded, or the upper end 10 when
  // bounded.
  expectParses(ms, desc,
               {{"50", true, 0.05, true}, {"x", true, 0.001, false}, {"20000", true, 10, true},
                {"20000", false, 20, true}, {"x", false, 0, false}},
               1e-15);
}

// The value is rounded to an item id in the data, so hall + 0.4 still names "Hall". Raw items,
// unknown ids, NaN and huge values give empty text, as does a call without data. Any read returns
// 0 with the flag true.
TEST_F(Converters, TextItemsByRoundedId)
{
  auto* cvt = make("audio:cvt-text", {});
  zan::CAudioParamData data;
  const uint32_t hall = data.addString("Hall");
  const uint32_t raw = data.addEmptyRaw();
  const Range desc(0, 8388608);
  struct Case
  {
    double value;
    const char* expected;
  } cases[] = {{double(hall), "Hall"}, {hall + 0.4, "Hall"}, {double(raw), ""}, {7, ""}, {-1, ""}, {kNaN, ""}, {1e20, ""}};
  for (const Case& c : cases)
    EXPECT_EQ(format(cvt, desc, 0, c.value, &data), c.expected) << c.value;
  EXPECT_EQ(format(cvt, desc, 0, hall, nullptr), "");
  expectParses(cvt, desc, {{"anything", true, 0, true}, {"", false, 0, true}});
}

// With "is-boolean", reads trim whitespace and accept true/false in any case, the state names, and
// numbers including hex. "2" is clamped to 1. Every mode shows the full state name.
TEST_F(Converters, BooleanEnumeration)
{
  auto* cvt = make("audio:cvt-enum", {{"is-boolean", "true"}, {"state-names", "Off;On"}});
  const Range desc(0, 1);
  expectParses(cvt, desc,
               {
                   {" TRUE ", true, 1, true},  {"on", true, 1, true},  {"2", true, 1, true},
                   {"maybe", true, 0, false},  {"0x1", true, 1, true}, {"\tfalse\n", true, 0, true},
                   {"-3", false, -3, true},    {"maybe", false, 0, false},
               });
  for (uint32_t mode = 0; mode < 4; ++mode)
    EXPECT_EQ(format(cvt, desc, mode, 1), "On") << mode;
  // Without the flag, true and false are ordinary texts.
  auto* plain = make("audio:cvt-enum", {{"state-names", "Off;On"}});
  // "ON " still matches the name "On", ignoring case and trailing space.
  expectParses(plain, desc, {{"true", true, 0, false}, {"ON ", true, 1, true}});
}

TEST_F(Converters, EnumerationNamesAndPositions)
{
  // Names are separated by ';' and an empty entry is dropped, so four fields make three names. A
  // '|' adds a short name; otherwise the short name is the first seven characters.
  auto* cvt = make<zan::CAudioParamConverterEnum>("audio:cvt-enum", {{"state-names", "Low Cut|LC;;Band Pass;Shelving Boost"}});
  ASSERT_EQ(cvt->getStateNames().count(), 3);
  const char* full[] = {"Low Cut", "Band Pass", "Shelving Boost"};
  const char* brief[] = {"LC", "Band Pa", "Shelvin"};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(text(cvt->getStateNames()[i]), full[i]);
    EXPECT_EQ(text(cvt->getShortNames()[i]), brief[i]);
  }
  // Positions count from the range's low end 2, so 1.6 rounds to 2, the first name, and 3 is the
  // second. Mode 1 gives at most three characters ("Ban"). Rounded values with no name give
  // "Reserve" or "Rsv".
  const Range from2(2, 6);
  expectFormats(cvt, from2,
                {
                    {1.6, 0, "Low Cut"}, {1.6, 1, "LC"},      {1.6, 2, "LC"},       {3, 3, "Band Pass"},
                    {3, 1, "Ban"},       {3, 2, "Band Pa"},   {1.4, 0, "Reserve"},  {1.4, 1, "Rsv"},
                    {5, 0, "Reserve"},   {5, 1, "Rsv"},       {1e300, 0, "Reserve"}, {kNaN, 0, ""},
                });
  // A bounded read of a name gives the low end plus its index (3), and an unbounded read gives the
  // bare index (1). Numbers are read as values, not positions.
  expectParses(cvt, from2,
               {
                   {"band pass", true, 3, true},        {"band pass filter", true, 3, true}, // first 7 units: "band pa"
                   {"lc", true, 2, true},               {"4", true, 4, true},
                   {"nothing", true, 2, false},         {"band pass", false, 1, true},
                   {"nothing", false, 0, false},
               });

  // Past the converter's names the description's continue, still by position.
  Range described(0, 5);
  described.addStateName("Alpha", "Alp");
  described.addStateName("Beta", "Bet");
  described.addStateName("Gamma", "Gam");
  described.addStateName("Band Pass", "BP");
  auto* two = make("audio:cvt-enum", {{"state-names", "A;B"}});
  // The converter supplies positions 0 and 1, and the description fills positions 2 and 3.
  // Position 4 has no name in either list.
  expectFormats(two, described, {{0, 0, "A"}, {2, 0, "Gamma"}, {2, 1, "Gam"}, {3, 2, "BP"}, {4, 0, "Reserve"}});
  expectParses(two, described, {{"gamma", true, 2, true}, {"alp", true, 0, true}, {"B", true, 1, true}});
  // The converter's names are matched before the description's.
  expectParses(cvt, described, {{"Band Pass", true, 1, true}, {"bp", true, 3, true}});

  // Without any names, the number.
  auto* bare = make("audio:cvt-enum", {});
  // Without names the value is rounded half away from zero: 3.5 gives 4 and -2.5 gives -3.
  expectFormats(bare, Range(0, 10), {{3.5, 0, "4"}, {-2.5, 0, "-3"}});

  // Setting the names later replaces both lists.
  set(cvt, "state-names", "Off;Peaking;Lo-shelf|Lo-shlf;Hi-shelf|Hi-shlf;Lo-pass;Hi-pass");
  ASSERT_EQ(cvt->getStateNames().count(), 6);
  EXPECT_EQ(text(cvt->getStateNames()[2]), "Lo-shelf");
  EXPECT_EQ(text(cvt->getShortNames()[2]), "Lo-shlf");
  // An entry without '|' whose name is already seven characters keeps the whole name as its short
  // name.
  EXPECT_EQ(text(cvt->getShortNames()[1]), "Peaking");
  set(cvt, "is-boolean", "yes"); // not a truth value: false
  EXPECT_FALSE(cvt->isBoolean());
  set(cvt, "is-boolean", "1");
  // "1" counts as true, unlike "yes".
  EXPECT_TRUE(cvt->isBoolean());
}

} // namespace
