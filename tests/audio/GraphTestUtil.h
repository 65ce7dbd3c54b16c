#pragma once
// A world for graphs made by createProcess: the collector world, a pool set
// and a context; "test:mul-def" (a leaf scaling its lanes by the
// definition's "gain", counting the processes made), "test:null-def" (whose
// process cannot be made) and, until the product registers its own,
// "audio:modNode" for node children. A graph's input is fed as the wrapper
// feeds it and its output read by a reader leaf.

#include "Sources/Audio/Graph/AudioBufferPoolSet.h"
#include "Sources/Audio/Graph/AudioProcessDefBase.h"
#include "Sources/Audio/Graph/AudioProcessLinkDef.h"
#include "Sources/Core/Objects/ObjectClass.h"
#include "tests/audio/ParamCollectorTestUtil.h"
#include "tests/audio/ProcessTestUtil.h"

#include <memory>
#include <vector>

namespace zantest {

class MulLeafDef : public zan::CAudioProcessDefBase
{
public:
  static zan::CObject* createObject() { return createInPool<MulLeafDef>(); }
  zan::CAudioProcessBase* newProcess() override
  {
    auto* leaf = new TestLeaf;
    leaf->scale = true;
    leaf->gain = zan::parseDouble(getAttrString("gain"));
    ++made;
    return leaf;
  }
  int made = 0;
};

class NullDef : public zan::CAudioProcessDefBase
{
public:
  static zan::CObject* createObject() { return createInPool<NullDef>(); }
  zan::CAudioProcessBase* newProcess() override { return nullptr; }
};

inline const zan::CCreatorEntry kGraphTestTypes[] = {
    {"test:mul-def", &MulLeafDef::createObject, &zan::CObject::initObjectClass},
    {"test:null-def", &NullDef::createObject, &zan::CObject::initObjectClass},
    // No type string makes a link-state definition in the product.
    {"test:link-state", &zan::CAudioProcessLinkStateDef::createObject, &zan::CObject::initObjectClass},
    {"", nullptr, nullptr},
};

inline const zan::CCreatorEntry kNodeTestType[] = {
    {"audio:modNode", &TestLeafDef::createObject, &zan::CObject::initObjectClass},
    {"", nullptr, nullptr},
};

class GraphWorld : public CollectorWorld
{
protected:
  void SetUp() override
  {
    CollectorWorld::SetUp();
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(kProcessTestTypes)), "");
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(kGraphTestTypes)), "");
    if (!zan::CCreatorRegistry::find("audio:modNode")) {
      ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(kNodeTestType)), "");
    }
    context.env = env;
    context.collector = collector;
    context.poolSet = &poolSet;
    pool = poolSet.getPool(0);
  }

  void TearDown() override
  {
    if (graph)
      graph->disconnect();
    if (reader)
      reader->disconnect();
    graph.reset();
    reader.reset();
    input.reset();
    CollectorWorld::TearDown();
  }

  // The graph of def under name, fed with lanes ids at rate and read by a
  // reader leaf; "" or the first line of the creation's report.
  std::string build(zan::CObject* def, const char* name, std::vector<int32_t> ids = {0, 1}, double rate = 44100.0,
                    int32_t group = 0)
  {
    zan::CAudioProcessBase* out = nullptr;
    const std::string line = firstLine(zan::CAudioProcessDefBase::createProcess(
        dynamic_cast<zan::CAudioProcessDefBase*>(def), out, name, &context, group, 0, pool, false, false));
    graph.reset(out);
    if (!out)
      return line;
    input = std::make_unique<GraphInput>();
    input->open(out, pool, ids, rate);
    reader = std::make_unique<TestLeaf>();
    reader->configure("reader", nullptr, &context, 0, false, 0, pool);
    out->linkOutput(reader.get(), 0, 0);
    return line;
  }

  // One block of n samples, channel r's sample i being value(r, i); the
  // reader's lanes.
  template <class F>
  std::vector<std::vector<double>> block(uint32_t n, F value)
  {
    input->feed(n, value);
    graph->process();
    return readLanes(reader.get());
  }

  // Lane r carries (r + 1) * (i + 1).
  std::vector<std::vector<double>> ramp(uint32_t n = 32)
  {
    return block(n, [](uint32_t r, uint32_t i) { return double(r + 1) * double(i + 1); });
  }

  zan::CAudioBufferPoolSet poolSet;
  zan::CAudioBufferPool* pool = nullptr;
  zan::CAudioProcessContext context;
  std::unique_ptr<GraphInput> input;
  std::unique_ptr<zan::CAudioProcessBase> graph;
  std::unique_ptr<TestLeaf> reader;
};

// Every sample of every lane equals (r + 1) * (i + 1) * factor.
inline ::testing::AssertionResult rampTimes(const std::vector<std::vector<double>>& lanes, double factor,
                                           size_t laneCount = 2)
{
  if (lanes.size() != laneCount)
    return ::testing::AssertionFailure() << lanes.size() << " lanes";
  for (size_t r = 0; r < lanes.size(); ++r)
    for (size_t i = 0; i < lanes[r].size(); ++i)
      if (lanes[r][i] != double(r + 1) * double(i + 1) * factor)
        return ::testing::AssertionFailure() << "lane " << r << " sample " << i << ": " << lanes[r][i] << " not "
                                             << double(r + 1) * double(i + 1) * factor;
  return ::testing::AssertionSuccess();
}

} // namespace zantest
