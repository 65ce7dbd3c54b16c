// Host parameters against a fake host bridge: what the host sets, what it is
// told and when, element selection, texts and the name check.

#include "Sources/Audio/Params/AudioExtParam.h"
#include "Sources/Audio/Params/AudioExtParamHostBridge.h"
#include "tests/audio/ParamCollectorTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using zantest::firstLine;
using zantest::text;

struct FakeBridge : zan::CAudioExtParamHostBridge
{
  std::vector<std::pair<uint32_t, double>> edits;
  void performEdit(uint32_t hostIndex, double normalised) override { edits.emplace_back(hostIndex, normalised); }
};

class ExtParamTest : public zantest::CollectorWorld
{
protected:
  void SetUp() override
  {
    CollectorWorld::SetUp();
    instance = collector->parent;
    zan::CObject* list = nullptr;
    ASSERT_EQ(firstLine(instance->addChild(list, "audio:ext-param-list", "ext-param-list", false)), "");
    hostList = dynamic_cast<zan::CAudioExtParamList*>(list);
  }

  // An entry of the list over param; the report of init in *failure.
  zan::CAudioExtParam* entry(const char* param, const char* extName, int32_t element, std::string* failure = nullptr)
  {
    zan::CObject* o = nullptr;
    EXPECT_EQ(firstLine(hostList->addChild(o, "audio:ext-param", "ext-param", false)), "");
    set(o, "param-collector", "^^param-collector", false);
    set(o, "param-name", param, false);
    set(o, "ext-name", extName, false);
    set(o, "element-index", std::to_string(element).c_str(), false);
    const std::string line = firstLine(o->init());
    if (failure)
      *failure = line;
    else
      EXPECT_EQ(line, "");
    auto* ext = dynamic_cast<zan::CAudioExtParam*>(o);
    if (line.empty())
      ext->setHost(uint32_t(hostList->count() - 1), &bridge);
    return ext;
  }

  void setElements(zan::CAudioParam* p, uint32_t first, std::vector<double> values)
  {
    zan::CAudioParamValueSet set;
    set.group = 0;
    set.first = first;
    set.count = int32_t(values.size());
    set.layout = p->getValues().getLayout();
    set.values = values.data();
    zan::CAudioParamChangeContext context;
    p->setValues(set, nullptr, &context);
  }

  zan::CObject* instance = nullptr;
  zan::CAudioExtParamList* hostList = nullptr;
  FakeBridge bridge;
};

TEST_F(ExtParamTest, HostValuesAreClampedAndNaNIgnored)
{
  zan::CAudioParam* p = floatParam("gain", "0");
  zan::CAudioExtParam* ext = entry("gain", "Gain", 0);
  EXPECT_EQ(ext->getNormalized(), 0.5);

  ext->setNormalized(1.7);
  EXPECT_EQ(ext->getNormalized(), 1.0);
  EXPECT_EQ(groupValues(p->getValues(), 0), std::vector<double>{1000.0});
  ext->setNormalized(-0.2);
  EXPECT_EQ(ext->getNormalized(), 0.0);
  EXPECT_EQ(groupValues(p->getValues(), 0), std::vector<double>{-1000.0});
  ext->setNormalized(0.75);
  ext->setNormalized(std::nan(""));
  EXPECT_EQ(ext->getNormalized(), 0.75);
  EXPECT_EQ(groupValues(p->getValues(), 0), std::vector<double>{500.0});
  EXPECT_TRUE(bridge.edits.empty()) << "the host's own changes are not reported back";
}

TEST_F(ExtParamTest, OtherChangesReachTheHostOnceAfterTheOutermostUpdate)
{
  zan::CAudioParam* p = floatParam("gain", "0");
  zan::CAudioExtParam* ext = entry("gain", "Gain", 0);
  {
    zan::CAudioParamLock outer(p, nullptr);
    p->setValue(0, nullptr, &outer, 250.0);
    EXPECT_TRUE(bridge.edits.empty()) << "held until the outermost lock ends";
  }
  ASSERT_EQ(bridge.edits.size(), 1u);
  EXPECT_EQ(bridge.edits[0], std::make_pair(0u, 0.625));
  EXPECT_EQ(ext->getNormalized(), 0.625);
}

TEST_F(ExtParamTest, AnEntryFollowsOnlyItsElement)
{
  zan::CAudioParam* p = floatParam("eq", "1,2,3");
  entry("eq", "EQLo", 0);
  zan::CAudioExtParam* mid = entry("eq", "EQMid", 1);
  EXPECT_DOUBLE_EQ(mid->getNormalized(), (2.0 + 1000) / 2000);

  struct Case
  {
    uint32_t first;
    std::vector<double> values;
    size_t midEdits; // reports for host index 1 so far
  };
  const Case cases[] = {
      {0, {10}, 0},          // element 0 alone
      {0, {10, 20, 30}, 1},  // elements 0..2
      {2, {40}, 1},          // element 2 alone
  };
  for (const Case& c : cases) {
    setElements(p, c.first, c.values);
    size_t n = 0;
    for (const auto& e : bridge.edits)
      n += e.first == 1 ? 1 : 0;
    EXPECT_EQ(n, c.midEdits) << "first " << c.first << ", count " << c.values.size();
  }
  EXPECT_DOUBLE_EQ(mid->getNormalized(), (20.0 + 1000) / 2000);

  // A whole-layout change reaches every entry.
  bridge.edits.clear();
  zan::CAudioParamChangeContext context;
  p->reset(-1, -1, nullptr, &context, false);
  EXPECT_EQ(bridge.edits.size(), 2u);
  EXPECT_DOUBLE_EQ(mid->getNormalized(), (2.0 + 1000) / 2000);
}

// A set that does not name an entry's element can still change what the
// element reads: cut off by a shorter truncating set it reads its base value
// again. The host hears of every such change; an element a set does not name
// and leaves as it was is not reported.
TEST_F(ExtParamTest, AnElementCutOffByAShorterSetIsReported)
{
  zan::CAudioParam* p = floatParam("eq", "0,0,0");
  entry("eq", "EQLo", 0);
  entry("eq", "EQMid", 1);
  zan::CAudioExtParam* hi = entry("eq", "EQHi", 2);
  setElements(p, 0, {10, 20, 30});
  EXPECT_DOUBLE_EQ(hi->getNormalized(), (30.0 + 1000) / 2000);

  struct Case
  {
    const char* what;
    uint32_t first;
    std::vector<double> values;
    bool truncate;
    std::vector<uint32_t> told; // host indexes reported
    double hiValue;            // what element 2 reads afterwards
  };
  const Case cases[] = {
      {"two elements, truncating: element 2 falls back to its base 0", 0, {11, 21}, true, {0, 1, 2}, 0.0},
      {"the same again: element 2 still reads 0", 0, {11, 22}, true, {0, 1}, 0.0},
      {"three elements bring it back", 0, {11, 22, -40}, true, {0, 1, 2}, -40.0},
      {"one element, not truncating: element 2 keeps its value", 0, {12}, false, {0}, -40.0},
      {"one element, truncating: elements 1 and 2 fall back", 0, {12}, true, {0, 1, 2}, 0.0},
  };
  for (const Case& c : cases) {
    bridge.edits.clear();
    zan::CAudioParamValueSet set;
    set.group = 0;
    set.first = c.first;
    set.count = int32_t(c.values.size());
    set.truncate = c.truncate;
    set.layout = p->getValues().getLayout();
    set.values = c.values.data();
    zan::CAudioParamChangeContext context;
    p->setValues(set, nullptr, &context);
    std::vector<uint32_t> told;
    for (const auto& e : bridge.edits)
      told.push_back(e.first);
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told, c.told) << c.what;
    EXPECT_DOUBLE_EQ(hi->getNormalized(), (c.hiValue + 1000) / 2000) << c.what;
    for (const auto& e : bridge.edits)
      if (e.first == 2) {
        EXPECT_DOUBLE_EQ(e.second, hi->getNormalized()) << c.what;
      }
  }
}

// The value the host set for an element may miss the element's round trip
// through the converter by a rounding step. A change of another element
// leaves the element as it was, and the host is told nothing: told the
// step, a host that echoes sets the element again, which moves the kept
// value of the other element the same way, and the two never settle.
TEST_F(ExtParamTest, AnotherElementsChangeTellsTheHostNothingOfAnElementLeftAsItWas)
{
  zan::CAudioParam* p = floatParam("eq", "0,0,0");
  zan::CAudioExtParam* lo = entry("eq", "EQLo", 0);
  zan::CAudioExtParam* mid = entry("eq", "EQMid", 1);
  // A host value whose element does not read back to it exactly.
  double inexact = -1.0;
  for (int k = 1; k < 997 && inexact < 0.0; ++k) {
    mid->setNormalized(k / 997.0);
    if ((groupValues(p->getValues(), 0)[1] + 1000) / 2000 != k / 997.0)
      inexact = k / 997.0;
  }
  ASSERT_GE(inexact, 0.0);
  lo->setNormalized(inexact);
  bridge.edits.clear();

  setElements(p, 0, {10});
  EXPECT_EQ(bridge.edits, (std::vector<std::pair<uint32_t, double>>{{0, (10.0 + 1000) / 2000}}));
  EXPECT_EQ(mid->getNormalized(), inexact) << "the host's value stays";
  bridge.edits.clear();
  mid->setNormalized(inexact); // the host sets it again (its echo)
  lo->setNormalized(0.25);
  EXPECT_TRUE(bridge.edits.empty());
  setElements(p, 1, {-500});
  EXPECT_EQ(bridge.edits, (std::vector<std::pair<uint32_t, double>>{{1, 0.25}}));
}

TEST_F(ExtParamTest, HostSetsAnElementBeyondTheGroup)
{
  zan::CAudioParam* p = floatParam("eq", "1,2,3;7");
  zan::CAudioExtParam* far = entry("eq", "Far", 4);
  p->setValue(1, nullptr, nullptr, 5.0); // group 1 now holds one element
  far->setNormalized(1.0);
  // Elements 1..3 of group 0 come from the base values, then the new one.
  EXPECT_EQ(groupValues(p->getValues(), 0), (std::vector<double>{1, 2, 3, 1, 1000}));
}

TEST_F(ExtParamTest, TextsAndDefaults)
{
  floatParam("gain", "250");
  zan::CAudioExtParam* ext = entry("gain", "Gain", 0);
  ext->setNormalized(0.0);
  EXPECT_DOUBLE_EQ(ext->getDefaultNormalized(), 0.625);
  bool recognised = true;
  EXPECT_DOUBLE_EQ(ext->textToNormalized("banana", &recognised), 0.625) << "the default, not the current value";
  EXPECT_FALSE(recognised);
  EXPECT_DOUBLE_EQ(ext->textToNormalized("500", &recognised), 0.75);
  EXPECT_TRUE(recognised);
  EXPECT_EQ(text(ext->normalizedToText(2.0)), text(ext->normalizedToText(1.0)));
  EXPECT_EQ(text(ext->getText()), text(ext->normalizedToText(0.0)));

  // Without a description every answer is neutral.
  zan::CAudioExtParam* unbound = entry("nothing", "None", 0);
  unbound->setNormalized(0.3);
  EXPECT_EQ(unbound->getNormalized(), 0.3);
  EXPECT_EQ(unbound->getDefaultNormalized(), 0.5);
  EXPECT_EQ(unbound->textToNormalized("1", &recognised), 0.5);
  EXPECT_FALSE(recognised);
  EXPECT_EQ(text(unbound->normalizedToText(0.3)), "");
  EXPECT_EQ(text(unbound->getUnitLabel()), "");
}

TEST_F(ExtParamTest, NamesAndTheList)
{
  floatParam("gain", "0");
  struct Case
  {
    const char* name;
    const char* failure;
  };
  const Case cases[] = {
      {"RevGain", ""},
      {"Bypass12", "Externalized parameter name 'Bypass12' is too long"},
      {"", "Externalized parameter name '' is too long"},
  };
  for (const Case& c : cases) {
    std::string failure;
    entry("gain", c.name, 0, &failure);
    EXPECT_EQ(failure, c.failure) << c.name;
  }
  // Every entry is listed in order; other children are not.
  add(hostList, "note");
  ASSERT_EQ(hostList->count(), 3);
  EXPECT_EQ(text(hostList->at(0)->getExtName()), "RevGain");
  zan::CAudioExtParam* third = hostList->at(2);
  zan::CObject::destroyObject(hostList->at(1));
  ASSERT_EQ(hostList->count(), 2);
  EXPECT_EQ(hostList->at(1), third);
}

} // namespace
