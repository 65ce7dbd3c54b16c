// Parameter filters: definitions and their name lists, the count checks, the
// group-solo switch and the multiband layout, both as computations and
// attached to live parameters of a collector.

#include "Sources/Audio/Params/AudioParamFilterBypassGroupSolo.h"
#include "Sources/Audio/Params/AudioParamFilterMB.h"
#include "tests/audio/ParamCollectorTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using zantest::firstLine;
using zantest::text;

// The computation called without a run's gate.
struct GroupSoloProbe : zan::CAudioParamFilterBypassGroupSolo
{
  using zan::CAudioParamFilterBypassGroupSolo::apply;
};

class ParamFilterTest : public zantest::CollectorWorld
{
protected:
  zan::CAudioParamFilterDef* makeDef(const char* type, const char* src, const char* dst, std::string* failure,
                                     const char* iso = nullptr)
  {
    zan::CObject* def = nullptr;
    EXPECT_EQ(firstLine(root->addChild(def, type, ("f" + std::to_string(mCount++)).c_str(), false)), "");
    if (src)
      set(def, "src", src, false);
    if (dst)
      set(def, "dst", dst, false);
    if (iso)
      set(def, "is-iso", iso, false);
    *failure = firstLine(def->init());
    return dynamic_cast<zan::CAudioParamFilterDef*>(def);
  }

  // A filter of the definition over its own names, attached.
  std::unique_ptr<zan::CAudioParamFilter> attached(zan::CAudioParamFilterDef* def)
  {
    std::unique_ptr<zan::CAudioParamFilter> filter(def->createFilter());
    EXPECT_EQ(firstLine(filter->init(def, collector, def->sourceNames(), def->destinationNames())), "");
    filter->attach();
    return filter;
  }

  static std::vector<double> values(zan::CAudioParam* p, int32_t group = 0)
  {
    return groupValues(p->getValues(), group);
  }

  int mCount = 0;
};

TEST_F(ParamFilterTest, DefinitionsAndCounts)
{
  std::string failure;
  zan::CAudioParamFilterDef* def = makeDef("audio:param-filter-mb", "a,,b", "c", &failure);
  EXPECT_EQ(failure, "");
  ASSERT_EQ(def->sourceNames().count(), 2);
  EXPECT_EQ(text(def->sourceNames()[1]), "b");

  makeDef("audio:param-filter-mb", "a", nullptr, &failure);
  EXPECT_EQ(failure, "No destination parameters defined.");
  makeDef("audio:param-filter-bypass-group-solo", ",", "d", &failure);
  EXPECT_EQ(failure, "No source parameters defined.");

  struct Case
  {
    const char* src;
    const char* dst;
    const char* message;
  };
  const Case cases[] = {
      {"s0,s1,s2,s3,s4,s5,s6,s7,s8", "d", ""},
      {"s0,s1,s2,s3,s4,s5,s6,s7,s8,s9", "d", "Too many source parameters 10 defined in the param filter."},
      {"s", "d0,d1,d2,d3,d4,d5,d6,d7,d8,d9", "Too many destination parameters 10 defined in the param filter."},
  };
  for (const Case& c : cases) {
    def = makeDef("audio:param-filter-mb", c.src, c.dst, &failure);
    ASSERT_EQ(failure, "");
    std::unique_ptr<zan::CAudioParamFilter> filter(def->createFilter());
    EXPECT_EQ(firstLine(filter->init(def, collector, def->sourceNames(), def->destinationNames())), c.message) << c.src;
  }
  std::unique_ptr<zan::CAudioParamFilter> filter(def->createFilter());
  zan::CStringArray none;
  EXPECT_EQ(firstLine(filter->init(def, collector, none, def->destinationNames())),
            "Not enough source parameters 0 defined in the param filter (required 1).");
  EXPECT_EQ(firstLine(filter->init(def, collector, def->sourceNames(), none)),
            "Not enough destination parameters 0 defined in the param filter (required 1).");
}

TEST_F(ParamFilterTest, GroupSoloSwitchFollowsEveryGroup)
{
  zan::CAudioParam* solo = floatParam("solo", "0;0;1");
  zan::CAudioParam* bypass = floatParam("bypass", "0.5");
  std::string failure;
  auto filter = attached(makeDef("audio:param-filter-bypass-group-solo", "solo", "bypass", &failure));
  EXPECT_EQ(values(bypass), std::vector<double>{0.0}) << "attaching runs the filter at once";

  solo->setValue(2, nullptr, nullptr, 0.0);
  EXPECT_EQ(values(bypass), std::vector<double>{1.0});
  solo->setValue(0, nullptr, nullptr, 0.7);
  EXPECT_EQ(values(bypass), std::vector<double>{0.0});

  // Detached with its destruction: later changes leave the switch alone.
  filter.reset();
  solo->setValue(0, nullptr, nullptr, 0.0);
  EXPECT_EQ(values(bypass), std::vector<double>{0.0});
}

TEST_F(ParamFilterTest, GroupSoloWithoutLayout)
{
  zan::CAudioParam* solo = collector->findParam("unbound-solo");
  zan::CAudioParam* bypass = floatParam("bypass", "0.5");

  // The computation alone reads "no group soloed".
  GroupSoloProbe probe;
  {
    zan::CAudioParamLock lock(bypass, nullptr);
    const zan::CAudioParamFilterRecord source{solo, nullptr, &solo->getValues(), nullptr};
    const zan::CAudioParamFilterRecord destination{bypass, bypass->getInfo(), &bypass->getValues(), &lock};
    zan::CAudioParamChangeContext context;
    probe.apply(&source, &destination, zan::CAudioParamValueSet{}, &context);
  }
  EXPECT_EQ(values(bypass), std::vector<double>{1.0});
  EXPECT_EQ(zan::CAudioParamFilter::sourceValue({solo, nullptr, &solo->getValues(), nullptr}, 0), 1.0);

  // A run is gated: nothing is computed while the source has no layout.
  bypass->setValue(0, nullptr, nullptr, 0.25);
  std::string failure;
  auto filter = attached(makeDef("audio:param-filter-bypass-group-solo", "unbound-solo", "bypass", &failure));
  zan::CAudioParamChangeContext context;
  filter->run(nullptr, zan::CAudioParamValueSet{}, &context);
  EXPECT_EQ(values(bypass), std::vector<double>{0.25});
}

TEST(MultibandLayout, Bands)
{
  zan::CMultibandLayout m;
  m.compute(16, 40, 18000, 0, false);
  ASSERT_EQ(m.frequencies.count(), 16);
  EXPECT_EQ(m.frequencies[0], 40.0);
  EXPECT_NEAR(m.frequencies[15], 18000.0, 1e-6);
  EXPECT_NEAR(m.ratio, 1.502730, 1e-6);
  EXPECT_NEAR(m.ratio, std::pow(450.0, 1.0 / 15), 1e-12);
  EXPECT_NEAR(m.bandwidth, 0.917711, 1e-6);
  EXPECT_NEAR(m.postGain, 0.466281, 1e-6);

  for (double count : {2.0, 1.0, 0.0, -3.0, std::nan("")}) {
    m.compute(count, 40, 18000, 2, false);
    ASSERT_EQ(m.frequencies.count(), 1) << count;
    EXPECT_EQ(m.frequencies[0], 40.0);
    EXPECT_EQ(m.bandwidth, 1.0);
    EXPECT_EQ(m.postGain, 1.0);
  }

  m.compute(3, 1000, 1000, 0, false); // equal bounds: the upper one moves to 1100
  ASSERT_EQ(m.frequencies.count(), 3);
  EXPECT_NEAR(m.frequencies[2], 1100.0, 1e-9);
  m.compute(3, 2000, 500, 0, false); // swapped bounds
  EXPECT_EQ(m.frequencies[0], 500.0);
  EXPECT_NEAR(m.frequencies[2], 2000.0, 1e-9);

  m.compute(4, 20, 20000, 0, true); // one octave through 1000 Hz
  const double octaves[] = {31.25, 62.5, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
  ASSERT_EQ(m.frequencies.count(), 10);
  for (int32_t k = 0; k < 10; ++k)
    EXPECT_NEAR(m.frequencies[k], octaves[k], 1e-9 * octaves[k]) << k;

  // Each width type gives its own finite coefficients.
  for (int type = 0; type <= 3; ++type) {
    m.compute(8, 100, 10000, type, false);
    EXPECT_TRUE(std::isfinite(m.bandwidth) && std::isfinite(m.postGain)) << type;
    EXPECT_GT(m.bandwidth, 0.0) << type;
  }
}

TEST(MultibandLayout, OutOfRangeInputsStayFinite)
{
  struct Case
  {
    double count, lo, hi;
    bool iso;
  };
  const Case cases[] = {
      {12, 20, 20000, true},  {-5, 20, 20000, true}, {4, 0, 20000, true},     {4, -1, 20000, true},
      {4, 20, 0, true},       {8, 0, 18000, false},  {8, std::nan(""), 1e4, false}, {8, 100, INFINITY, false},
      {8, 100, INFINITY, true}, {1e12, 40, 18000, false},
  };
  for (const Case& c : cases) {
    zan::CMultibandLayout m;
    m.compute(c.count, c.lo, c.hi, 0, c.iso);
    const std::string label = std::to_string(c.count) + " " + std::to_string(c.lo) + ".." + std::to_string(c.hi);
    ASSERT_GE(m.frequencies.count(), 1) << label;
    EXPECT_LE(m.frequencies.count(), zan::CMultibandLayout::kMaxBands) << label;
    for (int32_t k = 0; k < m.frequencies.count(); ++k)
      ASSERT_TRUE(std::isfinite(m.frequencies[k]) && m.frequencies[k] > 0) << label << " band " << k;
    EXPECT_TRUE(std::isfinite(m.bandwidth) && std::isfinite(m.postGain)) << label;
  }
  // A missing lower limit is 20 Hz: the iso grid stops at 31.25.
  zan::CMultibandLayout m;
  m.compute(4, 0, 20000, 0, true);
  EXPECT_EQ(m.frequencies[0], 31.25);
}

TEST_F(ParamFilterTest, MultibandWritesEveryDestination)
{
  zan::CAudioParam* count = floatParam("band-count", "4");
  floatParam("min-freq", "100");
  zan::CAudioParam* hi = floatParam("max-freq", "800");
  zan::CAudioParam* freqs = floatParam("freqs", "0");
  zan::CAudioParam* bw = floatParam("bw", "0");
  zan::CAudioParam* gain = floatParam("post-gain", "0");
  zan::CAudioParam* bands = floatParam("bands", "0");
  std::string failure;
  auto filter = attached(
      makeDef("audio:param-filter-mb", "band-count,min-freq,max-freq", "freqs,bw,post-gain,bands", &failure, "false"));

  EXPECT_EQ(values(freqs).size(), 4u);
  EXPECT_NEAR(values(freqs).back(), 800.0, 1e-9);
  zan::CMultibandLayout expected;
  expected.compute(4, 100, 800, 0, false);
  EXPECT_EQ(values(bw), std::vector<double>{expected.bandwidth});
  EXPECT_EQ(values(gain), std::vector<double>{expected.postGain});
  EXPECT_EQ(values(bands), std::vector<double>{4.0});

  // A change of any source recomputes.
  hi->setValue(0, nullptr, nullptr, 400);
  EXPECT_NEAR(values(freqs).back(), 400.0, 1e-9);
  count->setValue(0, nullptr, nullptr, 2);
  EXPECT_EQ(values(freqs), std::vector<double>{100.0});
  EXPECT_EQ(values(bw), std::vector<double>{1.0});
  EXPECT_EQ(values(bands), std::vector<double>{1.0});
}

// A filter of one value per element: destination d gets ten times the sum
// of the sources' first sub-values plus d, for the first `computed`
// destinations only; the groups it is asked about are kept.
class ElementFilter : public zan::CAudioParamFilter
{
public:
  int32_t getSrcParamCount() const override { return 1; }
  int32_t getDstParamCount() const override { return 1; }
  using zan::CAudioParamFilter::apply;

  int32_t computed = 1;
  std::vector<int32_t> groups;

protected:
  int32_t computeElement(const zan::CAudioParamFilterRecord* sources, int32_t group, int32_t element,
                         double* out) override
  {
    groups.push_back(group);
    double sum = 0.0;
    for (int32_t i = 0; i < sourceCount(); ++i) {
      const zan::CAudioParamStorage& s = *sources[i].values;
      if (group < s.getGroupCount() && element < s.getElementCount(group))
        sum += s.getGroupValues(group)[element * s.getLayout().elementSize];
    }
    for (int32_t d = 0; d < computed; ++d)
      out[d] = 10.0 * sum + d;
    return computed;
  }
};

class ElementFilterTest : public ParamFilterTest
{
protected:
  // A float parameter of (value, spare) pairs: not the destinations' layout.
  zan::CAudioParam* pairParam(const char* name, const char* defText)
  {
    infos.push_back(std::make_unique<zan::CAudioParamInfo>());
    describe(*infos.back(), 2, defText);
    infos.back()->setNames(name, name, "");
    zan::CAudioParam* param = collector->findParam(name);
    zan::CAudioParamChangeContext context;
    param->setInfo(infos.back().get(), nullptr, &context);
    return param;
  }

  void init(ElementFilter& filter, const char* sources, const char* destinations)
  {
    zan::CStringArray src, dst;
    zan::CString(sources).split(src, ',', true, true);
    zan::CString(destinations).split(dst, ',', true, true);
    ASSERT_EQ(firstLine(filter.init(nullptr, collector, src, dst)), "");
  }

  // apply without a run's gate, every parameter held as a run holds it.
  void applyDirect(ElementFilter& filter, const zan::CAudioParamValueSet& set)
  {
    std::vector<std::unique_ptr<zan::CAudioParamLock>> locks;
    auto records = [&](int32_t n, zan::CAudioParam* (zan::CAudioParamFilter::*at)(int32_t) const) {
      std::vector<zan::CAudioParamFilterRecord> r;
      for (int32_t i = 0; i < n; ++i) {
        zan::CAudioParam* p = (filter.*at)(i);
        locks.push_back(std::make_unique<zan::CAudioParamLock>(p, nullptr));
        r.push_back({p, p->getInfo(), &p->getValues(), locks.back().get()});
      }
      return r;
    };
    const auto sources = records(filter.sourceCount(), &zan::CAudioParamFilter::source);
    const auto destinations = records(filter.destinationCount(), &zan::CAudioParamFilter::destination);
    zan::CAudioParamChangeContext context;
    filter.apply(sources.data(), destinations.data(), set, &context);
    while (!locks.empty())
      locks.pop_back();
  }

  static zan::CAudioParamValueSet setOf(zan::CAudioParam* p, uint32_t group, uint32_t first, int32_t count,
                                        bool truncate, const void* changer)
  {
    zan::CAudioParamValueSet set;
    set.group = group;
    set.first = first;
    set.count = count;
    set.truncate = truncate;
    set.changer = changer;
    set.layout = p->getValues().getLayout();
    const zan::CAudioParamStorage& s = p->getValues();
    set.values = group < uint32_t(s.getGroupCount()) ? s.getGroupValues(int32_t(group)) : s.getBaseValues().data();
    return set;
  }
};

TEST_F(ElementFilterTest, ComputesElementsAndKeepsTheRest)
{
  zan::CAudioParam* a = pairParam("a", "1 0,2 0,3 0;4 0,5 0,6 0");
  zan::CAudioParam* d0 = floatParam("d0", "0");
  zan::CAudioParam* d1 = floatParam("d1", "5,6,7;8"); // group 1 shorter than the base values
  zan::CAudioParam* d2 = floatParam("d2", "9,10");    // no group 1, base values shorter than the set
  zan::CAudioParam* d3 = collector->findParam("d3");  // never laid out
  ElementFilter filter;
  init(filter, "a", "d0,d1,d2,d3");
  zantest::UpdateRecorder seen(collector, d0);
  int changer = 0;

  applyDirect(filter, setOf(a, 1, 0, 3, true, &changer));
  EXPECT_EQ(values(d0, 1), (std::vector<double>{40, 50, 60})) << "in d0's layout, not the pairs'";
  EXPECT_EQ(values(d1, 1), (std::vector<double>{8, 6, 7})) << "own element, then base elements 1 and 2";
  EXPECT_EQ(values(d2, 1), (std::vector<double>{9, 10, 9})) << "base element 0 past the base values";
  EXPECT_FALSE(d3->getValues().isInitialised());
  ASSERT_EQ(seen.seen.size(), 1u);
  EXPECT_EQ(seen.seen[0].changer, &changer);
  EXPECT_EQ(seen.seen[0].group, 1u);
  EXPECT_TRUE(seen.seen[0].truncate);

  // The whole storage: computed from group 0, and a destination with no
  // layout yet takes zeros for what is not computed.
  filter.groups.clear();
  filter.computed = 2;
  applyDirect(filter, setOf(a, zan::CAudioParamValueSet::kWholeStorage, 0, 3, true, &changer));
  EXPECT_EQ(filter.groups, (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(values(d0), (std::vector<double>{10, 20, 30}));
  EXPECT_EQ(values(d1), (std::vector<double>{11, 21, 31}));
  EXPECT_EQ(values(d2), (std::vector<double>{9, 10, 9}));
  EXPECT_EQ(values(d3), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(seen.seen.back().group, zan::CAudioParamValueSet::kWholeStorage);
}

TEST_F(ElementFilterTest, TruncatingSetSpansTheLongestSource)
{
  pairParam("a", "1 0,2 0,3 0");
  zan::CAudioParam* b = floatParam("b", "100");
  zan::CAudioParam* d = floatParam("d", "0");
  ElementFilter filter;
  init(filter, "a,b", "d");
  filter.attach();
  EXPECT_EQ(values(d), (std::vector<double>{1010, 20, 30})) << "attaching computes every element";

  // b's one element, truncating, from element 0 and from element 1.
  const double one = 200;
  zan::CAudioParamValueSet set = setOf(b, 0, 0, 1, true, nullptr);
  set.values = &one;
  zan::CAudioParamChangeContext context;
  b->setValues(set, nullptr, &context);
  EXPECT_EQ(values(d), (std::vector<double>{2010, 20, 30}));
  set.first = 1;
  b->setValues(set, nullptr, &context);
  EXPECT_EQ(values(d), (std::vector<double>{2010, 2020, 30})) << "elements 1 and 2 only";

  // Without truncation the set's own elements are all.
  filter.groups.clear();
  set.first = 0;
  set.truncate = false;
  b->setValues(set, nullptr, &context);
  EXPECT_EQ(filter.groups.size(), 1u);
}

} // namespace
