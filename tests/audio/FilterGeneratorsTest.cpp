// Filter generators and generator arrays: their initialisation from the
// definition data (the product's own generators included), what they yield
// for the values of a band, and the responses of their designs.

#include "Sources/Audio/Filters/AudioFilterGenArray.h"
#include "Sources/Audio/Filters/AudioFilterMagnusGen.h"
#include "Sources/Audio/Filters/AudioFilterRBJGen.h"
#include "Sources/Audio/Filters/KELDABiquad.h"
#include "Sources/Core/Streams/ResourceReader.h"
#include "product/TypeTables.h"
#include "tests/audio/FilterMeasureTestUtil.h"
#include "tests/audio/SignalTestUtil.h"
#include "tests/core/ObjectTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace zan {
extern const CResourceRow gFilterTestResources[];
}

namespace {

using zan::CAudioBufferPoolSet;
using zan::CAudioFilterGen;
using zan::CFilterPoints;
using zantest::firstLine;

constexpr double kPi = 3.14159265358979323846;

using Attributes = std::vector<std::pair<const char*, const char*>>;

// The values of one band, named as the filter module names them.
struct Band
{
  zan::CFilterNameMap names;
  std::vector<double> values;

  Band(double freq, double gain, double bandwidth) : values{freq, gain, bandwidth}
  {
    names.findOrAdd("freq")->value = 0;
    names.findOrAdd("gain")->value = 1;
    names.findOrAdd("bw")->value = 2;
  }
  zan::CFilterParamSet params() const { return {&names, int32_t(values.size()), values.data()}; }
};

std::vector<double> coefficientsOf(const zan::CFilterPoint& point)
{
  std::vector<double> c(5);
  point.copyCoefficients(c.data());
  return c;
}

// |H| of normalised coefficients at a fraction of the sample rate.
double magnitude(const std::vector<double>& c, double f)
{
  const std::complex<double> z1 = std::polar(1.0, -2 * kPi * f), z2 = z1 * z1;
  return std::abs((c[0] + c[1] * z1 + c[2] * z2) / (1.0 + c[3] * z1 + c[4] * z2));
}

class FilterGenerators : public zantest::ObjectWorld
{
protected:
  void SetUp() override
  {
    ObjectWorld::SetUp();
    for (const zan::CCreatorEntry* table : zan::gCreatorTables)
      ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
  }

  // An object of the definition data: made, given its attributes, then
  // initialised; the first line of a failure.
  template <class T = zan::CObject>
  std::string make(T*& made, zan::CObject* parent, const char* type, const char* name, const Attributes& attributes)
  {
    zan::CObject* child = nullptr;
    made = nullptr;
    if (zan::CError* e = parent->addChild(child, type, name, false))
      return firstLine(e);
    for (const auto& attribute : attributes)
      set(child, attribute.first, attribute.second, false);
    for (zan::CError* e : {child->init(), child->initAttrs(), child->initChilds()})
      if (e)
        return firstLine(e);
    made = dynamic_cast<T*>(child);
    return made ? "" : "wrong class";
  }

  CAudioFilterGen* generator(const char* type, const Attributes& attributes)
  {
    CAudioFilterGen* gen = nullptr;
    EXPECT_EQ(make(gen, root, type, "gen", attributes), "");
    return gen;
  }

  CAudioFilterGen* rbj(int type, const Attributes& flags = {})
  {
    const std::string text = std::to_string(type);
    Attributes attributes = flags;
    attributes.emplace_back("type", text.c_str());
    return generator("audio:fltgen-rbj", attributes);
  }

  CAudioFilterGen* magnus(int type)
  {
    const std::string text = std::to_string(type);
    return generator("audio:fltgen-magnus", {{"type", text.c_str()}});
  }

  // The point count and, with one, its coefficients.
  static std::vector<double> generate(const CAudioFilterGen* gen, const Band& band, double rate,
                                      CAudioBufferPoolSet* context = nullptr, int32_t* count = nullptr)
  {
    CFilterPoints points;
    gen->generateFilter(points, band.params(), context, rate);
    if (count)
      *count = points.count();
    return points.count() == 1 ? coefficientsOf(points[0]) : std::vector<double>{};
  }
};

// Initialisation -----------------------------------------------------------------

TEST_F(FilterGenerators, TypesOutsideTheirRangeFailInit)
{
  struct Case
  {
    const char* type;
    const char* value;
    const char* message;
  };
  const Case cases[] = {
      {"audio:fltgen-rbj", "11", "Invalid filter type '11' specified."},
      {"audio:fltgen-rbj", "-1", "Invalid filter type '-1' specified."},
      {"audio:fltgen-magnus", "6", "Invalid filter type '6' specified."},
      {"audio:fltgen-magnus", "-1", "Invalid filter type '-1' specified."},
      {"audio:fltgen-rbj", "10", ""},
      {"audio:fltgen-magnus", "5", ""},
  };
  for (const Case& c : cases) {
    CAudioFilterGen* gen = nullptr;
    EXPECT_EQ(make(gen, root, c.type, c.value, {{"type", c.value}}), c.message) << c.type << " " << c.value;
  }
}

TEST_F(FilterGenerators, ArrayItemsNeedAnArrayParentAndAGenerator)
{
  CAudioFilterGen* gen = generator("audio:fltgen-bypass", {});
  zan::CAudioFilterGenArray* array = nullptr;
  ASSERT_EQ(make(array, root, "audio:fltgen-array", "array", {}), "");
  zan::CObject* item = nullptr;
  EXPECT_EQ(make(item, root, "audio:fltgen-array-item", "stray", {{"fltgen", ".gen"}}),
            "CAudioFilterGenArray class parent expected.");
  EXPECT_NE(make(item, array, "audio:fltgen-array-item", "missing", {{"fltgen", "^nothing"}}).find("non-existent"),
            std::string::npos);
  EXPECT_NE(make(item, array, "audio:fltgen-array-item", "empty", {}).find("cannot be empty"), std::string::npos);
  EXPECT_NE(make(item, array, "audio:fltgen-array-item", "other", {{"fltgen", "^"}}).find("incompatible type"),
            std::string::npos);
  zan::CAudioFilterGenArrayItem* good = nullptr;
  EXPECT_EQ(make(good, array, "audio:fltgen-array-item", "good", {{"fltgen", "^^gen"}, {"index", "3"}}), "");
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(good->generator(), gen);
  EXPECT_EQ(good->index(), 3);
  // The index sizes the array's table: a large one is refused, not grown to.
  for (const char* index : {"256", "2000000000"}) {
    SCOPED_TRACE(index);
    zan::CAudioFilterGenArrayItem* far = nullptr;
    const std::string name = std::string("far") + index;
    EXPECT_EQ(make(far, array, "audio:fltgen-array-item", name.c_str(), {{"fltgen", "^^gen"}, {"index", index}}),
              std::string("Filter generator index ") + index + " above 255.");
  }
  zan::CAudioFilterGenArrayItem* last = nullptr;
  EXPECT_EQ(make(last, array, "audio:fltgen-array-item", "last", {{"fltgen", "^^gen"}, {"index", "255"}}), "");
  ASSERT_NE(last, nullptr);
  ASSERT_EQ(firstLine(array->initChilds()), "");
  EXPECT_EQ(array->tableSize(), 256);
  EXPECT_EQ(array->getGen(255), gen);
  EXPECT_EQ(array->getGen(3), gen);
  EXPECT_EQ(array->getGen(0), nullptr) << "items that failed their init are not entered";
}

TEST_F(FilterGenerators, ArraysPlaceTheirItemsByIndex)
{
  CAudioFilterGen* a = rbj(0);
  CAudioFilterGen* b = magnus(1);
  zan::CObject* arrayNode = nullptr;
  ASSERT_EQ(firstLine(root->addChild(arrayNode, "audio:fltgen-array", "array", false)), "");
  auto item = [&](const char* name, const char* gen, const char* index) {
    zan::CAudioFilterGenArrayItem* made = nullptr;
    EXPECT_EQ(make(made, arrayNode, "audio:fltgen-array-item", name, {{"fltgen", gen}, {"index", index}}), "");
  };
  item("first", "^^gen", "0");
  item("second", "^^gen#1", "2");
  item("negative", "^^gen", "-1");
  item("replaced", "^^gen#1", "0");
  zan::CObject* other = nullptr;
  ASSERT_EQ(firstLine(arrayNode->addChild(other, "core:object", "other", false)), "");
  auto* array = dynamic_cast<zan::CAudioFilterGenArray*>(arrayNode);
  ASSERT_NE(array, nullptr);
  ASSERT_EQ(firstLine(array->init()), "");
  ASSERT_EQ(firstLine(array->initChilds()), "");
  EXPECT_EQ(array->tableSize(), 3);
  // The later item at 0 wins; 1 stays empty.
  EXPECT_EQ(array->getGen(0), b);
  EXPECT_EQ(array->getGen(1), nullptr);
  EXPECT_EQ(array->getGen(2), b);
  EXPECT_EQ(array->getGen(3), nullptr);
  EXPECT_EQ(array->getGen(-1), nullptr);
  (void)a;
}

TEST_F(FilterGenerators, TheProductsGeneratorArray)
{
  zan::registerResourceTable(zan::gFilterTestResources);
  ASSERT_EQ(firstLine(shared->loadXMLData("SharedData.xml", true)), "");
  zan::CAudioFilterGenArray* array = nullptr;
  ASSERT_EQ(firstLine(root->findObjectChecked(array, "shared::audio.fltarray.std")), "");
  EXPECT_EQ(array->getGen(6), nullptr);
  EXPECT_EQ(array->getGen(-1), nullptr);
  // Off, Peaking, Lo-shelf, Hi-shelf, Lo-pass, Hi-pass.
  const char* const paths[] = {"bypass", "peak_magnusB", "ls_rbj", "hs_rbj", "lp2_rbj", "hp2_rbj"};
  for (int32_t i = 0; i < 6; ++i) {
    zan::CObject* gen = root->findObject(std::string("shared::audio.flt.").append(paths[i]).c_str());
    ASSERT_NE(gen, nullptr) << paths[i];
    EXPECT_EQ(array->getGen(i), gen) << i;
  }
  // Peaking through D1, the shelves and passes of the cookbook, at the
  // product's default bands and a changed gain.
  const Band peak(641, 2, 4.82), low(121, 2, 2.62);
  auto* magnusB = dynamic_cast<zan::CAudioFilterMagnusGen*>(array->getGen(1));
  ASSERT_NE(magnusB, nullptr);
  EXPECT_NEAR(magnitude(generate(magnusB, peak, 48000), 641.0 / 48000), 2, 1e-6);
  EXPECT_NEAR(magnitude(generate(array->getGen(2), low, 48000), 0), 2, 1e-9);
  EXPECT_NEAR(magnitude(generate(array->getGen(3), low, 48000), 0.5), 2, 1e-9);
  EXPECT_NEAR(magnitude(generate(array->getGen(4), low, 48000), 0.5), 0, 1e-9);
  EXPECT_NEAR(magnitude(generate(array->getGen(5), low, 48000), 0), 0, 1e-9);
  int32_t count = -1;
  generate(array->getGen(0), low, 48000, nullptr, &count);
  EXPECT_EQ(count, 0);
}

// What a band yields ------------------------------------------------------------

TEST_F(FilterGenerators, AFlatLowShelfHasTheDenominatorAsNumerator)
{
  const std::vector<double> c = generate(rbj(7), Band(1000, 1.0, 1), 48000);
  ASSERT_EQ(c.size(), 5u);
  EXPECT_EQ(c[0], 1.0);
  EXPECT_EQ(c[1], c[3]);
  EXPECT_EQ(c[2], c[4]);
}

TEST_F(FilterGenerators, FrequenciesAboveHalfTheRateYieldNothing)
{
  CAudioFilterGen* peak = magnus(1);
  CAudioFilterGen* shelf = rbj(7);
  int32_t count = -1;
  generate(peak, Band(30000, 2, 1), 48000, nullptr, &count);
  EXPECT_EQ(count, 0);
  generate(peak, Band(24000, 2, 1), 48000, nullptr, &count);
  EXPECT_EQ(count, 1);
  // At exactly half the rate the cookbook's coefficients are not finite.
  generate(shelf, Band(24000, 2, 1), 48000, nullptr, &count);
  EXPECT_EQ(count, 0);
  generate(shelf, Band(22000, 2, 1), 48000, nullptr, &count);
  EXPECT_EQ(count, 1);
}

TEST_F(FilterGenerators, MissingOrUnreachableValuesYieldNothing)
{
  CAudioFilterGen* gen = magnus(1);
  Band band(1000, 2, 1);
  int32_t count = -1;
  band.names.removeKey("bw");
  generate(gen, band, 48000, nullptr, &count);
  EXPECT_EQ(count, 0);
  band.names.findOrAdd("bw")->value = 3; // beyond the values
  generate(gen, band, 48000, nullptr, &count);
  EXPECT_EQ(count, 0);
  band.names.findOrAdd("bw")->value = 0xFFFFFFFFu; // negative as an index
  generate(gen, band, 48000, nullptr, &count);
  EXPECT_EQ(count, 0);
  band.names.findOrAdd("bw")->value = 2;
  generate(gen, band, 48000, nullptr, &count);
  EXPECT_EQ(count, 1);
}

TEST_F(FilterGenerators, UnityGainPeaksDesignAt0999)
{
  for (int type : {0, 1, 2}) {
    CAudioFilterGen* gen = magnus(type);
    const std::vector<double> unity = generate(gen, Band(1000, 1.0, 1), 48000);
    EXPECT_EQ(unity, generate(gen, Band(1000, 0.999, 1), 48000)) << type;
    EXPECT_NEAR(magnitude(unity, 1000.0 / 48000), 0.999, 1e-6) << type;
    EXPECT_NE(generate(gen, Band(1000, 1.0011, 1), 48000), unity) << type;
  }
}

TEST_F(FilterGenerators, InvertedPassesNegateTheNumeratorOnly)
{
  const Band band(1000, 2, 1);
  for (int type : {0, 1}) {
    const std::vector<double> plain = generate(rbj(type), band, 48000);
    const std::vector<double> inverted = generate(rbj(type, {{"is-inverted", "true"}}), band, 48000);
    ASSERT_EQ(inverted.size(), 5u);
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(inverted[size_t(i)], i < 3 ? -plain[size_t(i)] : plain[size_t(i)]) << type << " " << i;
  }
  // The other types ignore the flag.
  EXPECT_EQ(generate(rbj(6, {{"is-inverted", "true"}}), band, 48000), generate(rbj(6), band, 48000));
}

TEST_F(FilterGenerators, QFlagsChooseWhereQComesFrom)
{
  // A peaking band of Q 2 at 1 kHz: its -3 dB points of the gain (around
  // the centre) are one Q apart in the cookbook's sense; compare forms.
  const std::vector<double> byQ = generate(rbj(2, {{"is-q", "true"}}), Band(1000, 5, 2), 48000);
  const std::vector<double> byGain = generate(rbj(2, {{"is-gain-q", "true"}}), Band(1000, 2, 5), 48000);
  ASSERT_EQ(byQ.size(), 5u);
  EXPECT_EQ(byQ, byGain);
  // Band-pass of 0 dB peak, Q from "bw": bandwidth f0 / Q between the
  // half-power points.
  const double f0 = 1000.0 / 48000;
  EXPECT_NEAR(magnitude(byQ, f0), 1, 1e-12);
  // Octaves with and without the digital warp differ, the warp widening.
  const std::vector<double> warped = generate(rbj(2), Band(8000, 1, 1), 48000);
  const std::vector<double> plain = generate(rbj(2, {{"is-type2", "true"}}), Band(8000, 1, 1), 48000);
  EXPECT_GT(magnitude(warped, 6000.0 / 48000), magnitude(plain, 6000.0 / 48000));
}

TEST_F(FilterGenerators, AContextAddsTheBlockSetOfTheKindAndChangesNoCoefficient)
{
  struct Case
  {
    int rbjType;
    int32_t kind;
  };
  CAudioBufferPoolSet context;
  const Band band(3000, 2, 1.5);
  for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{2, 3}, Case{3, 3}, Case{4, 4}, Case{5, 0}, Case{6, 0},
                        Case{7, 0}, Case{8, 0}, Case{9, 0}, Case{10, 0}}) {
    CAudioFilterGen* gen = rbj(c.rbjType);
    CFilterPoints with, without;
    gen->generateFilter(with, band.params(), &context, 48000);
    gen->generateFilter(without, band.params(), nullptr, 48000);
    ASSERT_EQ(with.count(), 1) << c.rbjType;
    ASSERT_EQ(without.count(), 1) << c.rbjType;
    EXPECT_EQ(without[0].blockSet, nullptr);
    EXPECT_EQ(coefficientsOf(with[0]), coefficientsOf(without[0])) << c.rbjType;
    EXPECT_EQ(with[0].blockSet, zan::CKELDAFilterWorkspace::get(&context)->findSet(11 + uint32_t(c.kind)))
        << c.rbjType;
    EXPECT_EQ(with[0].blockSet->process, zan::gKELDABiquadProcess[c.kind]);
  }
  CFilterPoints points;
  magnus(4)->generateFilter(points, band.params(), &context, 48000);
  ASSERT_EQ(points.count(), 1);
  EXPECT_EQ(points[0].blockSet->process, zan::gKELDABiquadProcess[0]);
}

TEST_F(FilterGenerators, PointsAreAppendedAndDestroyedFromTheEnd)
{
  CAudioFilterGen* gen = rbj(6);
  CFilterPoints points;
  for (double f : {100.0, 1000.0, 10000.0})
    gen->generateFilter(points, Band(f, 2, 1).params(), nullptr, 48000);
  ASSERT_EQ(points.count(), 3);
  const std::vector<double> first = coefficientsOf(points[0]);
  zan::destroyFilterPoints(points, 1);
  ASSERT_EQ(points.count(), 1);
  EXPECT_EQ(coefficientsOf(points[0]), first);
  zan::destroyFilterPoints(points, 0);
  EXPECT_EQ(points.count(), 0);
}

// Far outside the product's ranges the designs take square roots of
// negative numbers; a section with such coefficients would turn a running
// filter's output into NaN for good, so it yields nothing.
TEST_F(FilterGenerators, DesignsThatAreNotFiniteYieldNothing)
{
  struct Case
  {
    const char* what;
    CAudioFilterGen* gen;
    Band band;
  };
  const Case cases[] = {
      {"D0 with a negative gain", magnus(0), Band(1000, -1, 1)},
      {"D1 with a negative gain", magnus(1), Band(1000, -1, 1)},
      {"D2 with a negative gain", magnus(2), Band(1000, -1, 1)},
      {"cookbook shelf with a negative gain", rbj(7), Band(1000, -1, 1)},
      {"cookbook peak at no frequency", rbj(6), Band(NAN, 2, 1)},
  };
  for (const Case& c : cases) {
    int32_t count = -1;
    generate(c.gen, c.band, 48000, nullptr, &count);
    EXPECT_EQ(count, 0) << c.what;
  }
  const zan::CBiquadCoefficients d = dynamic_cast<zan::CAudioFilterMagnusGen*>(cases[1].gen)->design(1000, -1, 1, 48000);
  EXPECT_TRUE(std::isnan(d.a0)); // the design itself, unguarded
}

// Designs ---------------------------------------------------------------------

using filtertest::measure;

TEST_F(FilterGenerators, EveryDesignSoundsAsItsCoefficientsSay)
{
  std::vector<std::pair<std::string, CAudioFilterGen*>> gens;
  for (int type = 0; type < 11; ++type)
    gens.emplace_back("rbj " + std::to_string(type), rbj(type));
  for (int type = 0; type < 6; ++type)
    gens.emplace_back("magnus " + std::to_string(type), magnus(type));
  CAudioBufferPoolSet context;
  for (const auto& gen : gens) {
    CFilterPoints points;
    // The all-pass of type 9 takes its pole radius from "bw": at 1 it would
    // sit at the largest radius, and settle slower than the measurement.
    const double bandwidth = gen.first == "rbj 9" ? 0.5 : 1;
    gen.second->generateFilter(points, Band(2000, 3, bandwidth).params(), &context, 48000);
    ASSERT_EQ(points.count(), 1) << gen.first;
    const std::vector<double> c = coefficientsOf(points[0]);
    for (int32_t i = 0; i < 100; ++i) {
      // 20 Hz to 0.45 of the rate, evenly on a logarithmic scale.
      const double f = 20.0 / 48000 * std::pow(0.45 * 48000 / 20.0, i / 99.0);
      const double want = magnitude(c, f);
      ASSERT_NEAR(measure(context, points[0], f), want, 1e-7 * std::max(1.0, want)) << gen.first << " at " << f;
    }
  }
}

TEST_F(FilterGenerators, MagnusDesignsHitTheirGainsAtZeroAndTheCentre)
{
  const CAudioFilterGen* gens[6];
  for (int type = 0; type < 6; ++type)
    gens[type] = magnus(type);
  for (double rate : {44100.0, 48000.0, 96000.0})
    for (double centre = 0.001; centre < 0.45; centre *= 1.25)
      for (double gain : {0.01, 0.5, 1.0, 1.5, 10.0, 200.0})
        for (double bw : {0.1, 1.0, 3.0}) {
          const Band band(centre * rate, gain, bw);
          const double peak = std::fabs(gain - 1) < 0.001 ? 0.999 : gain;
          for (int type = 0; type < 6; ++type) {
            if ((type == 1 || type == 4) && std::fabs(centre - 0.25) < 0.0025)
              continue;
            const std::vector<double> c = generate(gens[type], band, rate);
            SCOPED_TRACE("type " + std::to_string(type) + ", centre " + std::to_string(centre) + ", gain " +
                         std::to_string(gain) + ", bw " + std::to_string(bw) + ", rate " + std::to_string(rate));
            ASSERT_EQ(c.size(), 5u);
            EXPECT_NEAR(magnitude(c, 0), type < 3 ? 1.0 : 0.0, 1e-6);
            const double atCentre = type < 3 ? peak : (type == 3 ? gain : 1.0);
            EXPECT_NEAR(magnitude(c, centre), atCentre, 1e-6 * std::max(1.0, atCentre));
          }
        }
}

TEST_F(FilterGenerators, CookbookShelvesReachTheirGainsAtTheEnds)
{
  for (double gain : {0.00398, 0.5, 2.0, 251.0})
    for (double f : {20.0, 1000.0, 15000.0}) {
      const Band band(f, gain, 1);
      const std::vector<double> low = generate(rbj(7), band, 48000), high = generate(rbj(8), band, 48000);
      EXPECT_NEAR(magnitude(low, 0), gain, 1e-9 * gain) << f;
      EXPECT_NEAR(magnitude(low, 0.5), 1, 1e-9) << f;
      EXPECT_NEAR(magnitude(high, 0), 1, 1e-9) << f;
      EXPECT_NEAR(magnitude(high, 0.5), gain, 1e-9 * gain) << f;
    }
}

// At the product's rates and every corner of its ranges, every generator
// either yields nothing or a section whose output, fading from corner to
// corner in blocks of 1 and 512, stays finite.
TEST_F(FilterGenerators, AllPassPolesStayInsideTheUnitCircle)
{
  // a2 is the poles' radius squared; beyond 1 the filter grows without end.
  struct Case
  {
    const char* what;
    CAudioFilterGen* gen;
    Band band;
    double radius;
  };
  CAudioFilterGen* byBandwidth = rbj(9);
  CAudioFilterGen* byGain = rbj(9, {{"is-gain-q", "true"}});
  const Case cases[] = {
      {"bw 0.5", byBandwidth, Band(1000, 1, 0.5), 0.5},
      {"bw 1", byBandwidth, Band(1000, 1, 1), 0.9999},
      {"bw 7", byBandwidth, Band(1000, 1, 7), 0.9999},
      {"bw -3", byBandwidth, Band(1000, 1, -3), -0.9999},
      {"gain 0.25", byGain, Band(1000, 0.25, 7), 0.25},
      {"gain 251", byGain, Band(1000, 251, 0.5), 0.9999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<double> k = generate(c.gen, c.band, 48000);
    ASSERT_EQ(k.size(), 5u);
    EXPECT_NEAR(k[4], c.radius * c.radius, 1e-12);
    EXPECT_LT(k[4], 1.0);
    EXPECT_NEAR(magnitude(k, 0.1), 1.0, 1e-9) << "an all-pass";
  }
}

TEST_F(FilterGenerators, CornersOfTheRangesGiveFiniteOutput)
{
  // The equaliser's types and the others. The all-pass of type 9 takes its
  // pole radius from "bw" (7 octaves) or the gain (+48 dB): kept below 1, it
  // stays stable there too.
  std::vector<CAudioFilterGen*> gens = {generator("audio:fltgen-bypass", {}), magnus(1), rbj(7), rbj(8), rbj(0),
                                        rbj(1)};
  for (int type : {2, 3, 4, 5, 6, 9, 10})
    gens.push_back(rbj(type));
  gens.push_back(rbj(9, {{"is-gain-q", "true"}}));
  for (int type : {0, 2, 3, 4, 5})
    gens.push_back(magnus(type));
  const double dB48 = std::pow(10.0, 48 / 20.0);
  std::vector<Band> corners;
  for (double f : {20.0, 21000.0})
    for (double g : {1 / dB48, dB48})
      for (double bw : {0.01, 7.0})
        corners.emplace_back(f, g, bw);
  const std::vector<double> in = zantest::noise(4096, 11);
  for (double rate : {22050.0, 384000.0})
    for (int32_t block : {1, 512})
      for (size_t g = 0; g < gens.size(); ++g) {
        SCOPED_TRACE("generator " + std::to_string(g) + ", rate " + std::to_string(rate) + ", block " +
                     std::to_string(block));
        CAudioBufferPoolSet context;
        zan::CAudioBufferPool* pool = context.getPool(0);
        void* state = nullptr;
        const zan::CKELDABlockSet* set = nullptr;
        auto* buffer = static_cast<double*>(pool->alloc(block * 8));
        for (const Band& corner : corners) {
          CFilterPoints points;
          gens[g]->generateFilter(points, corner.params(), &context, rate);
          if (points.count() == 0)
            continue;
          auto* coefficients = static_cast<double*>(pool->alloc(40));
          points[0].copyCoefficients(coefficients);
          if (!state) {
            set = points[0].blockSet;
            state = pool->alloc(int32_t(set->stateSize));
            zan::runKELDABlock(&context, set->init, 0, state, coefficients, rate);
          } else {
            zan::runKELDABlock(&context, set->update, 0, state, coefficients, rate);
          }
          zan::CAudioBufferPool::release(coefficients);
          for (size_t at = 0; at < in.size(); at += size_t(block)) {
            std::copy(in.begin() + long(at), in.begin() + long(at) + block, buffer);
            zan::runKELDABlock3(&context, set->process, block, buffer, state, buffer);
            for (int32_t i = 0; i < block; ++i)
              ASSERT_TRUE(std::isfinite(buffer[i])) << at + size_t(i);
          }
        }
        zan::CAudioBufferPool::release(buffer);
        if (state)
          zan::CAudioBufferPool::release(state);
      }
}

} // namespace
