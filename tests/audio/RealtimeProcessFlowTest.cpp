// Steady blocks of a small graph on the audio thread: a container forwarding
// its input, a leaf whose inputs are aligned by a latency compensator and
// whose bound parameter another thread keeps changing through the change
// queue, and a lane combining two sources. Once the pool holds its blocks,
// nothing comes from the system, no mutex is waited on and nothing is
// written.

#include "Sources/Audio/Graph/AudioBufferPoolSet.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "tests/audio/ParamCollectorTestUtil.h"
#include "tests/audio/ProcessTestUtil.h"
#include "tests/audio/RealtimeProbe.h"
#include "tests/audio/RealtimeProducer.h"

#include <atomic>
#include <memory>
#include <thread>

namespace zantest {
namespace {

class GainLeaf : public TestLeaf
{
public:
  void prepare() override
  {
    TestLeaf::prepare();
    gain = zan::CAudioProcessBase::paramValue(values[0], getGroup(), getElement());
  }
};

class GainLeafDef : public zan::CAudioProcessDefBase
{
public:
  static zan::CObject* createObject() { return createInPool<GainLeafDef>(); }
  zan::CAudioProcessBase* newProcess() override { return new GainLeaf; }
};

const zan::CCreatorEntry kGainLeafType[] = {
    {"test:gain-leaf-def", &GainLeafDef::createObject, &zan::CObject::initObjectClass},
    {"", nullptr, nullptr},
};

using RealtimeProcessFlow = CollectorWorld;

TEST_F(RealtimeProcessFlow, SteadyBlocksWithCompensatorsCombiningForwardsAndParameterChanges)
{
  ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(kProcessTestTypes)), "");
  ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(kGainLeafType)), "");
  zan::CObject* def = addDef(root, "test:gain-leaf-def", "gain-def");
  addDef(def, "audio:param", "gain",
         {{"element-size", "1"}, {"min-values", "0"}, {"max-values", "1e12"}, {"converter", "shared::real"},
          {"def-values", "1"}, {"is-global", "true"}});
  addDef(def, "audio:param-alloc", "a0", {{"index", "0"}, {"param-name", "gain"}});
  ASSERT_EQ(initTree(def), "");
  zan::CObject* avgDef = addDef(root, "test:leaf-def", "avg-def", {{"input-combo-mode", "avg"}});
  ASSERT_EQ(initTree(avgDef), "");

  zan::CAudioBufferPoolSet poolSet;
  zan::CAudioBufferPool* pool = poolSet.getPool(0);
  zan::CAudioProcessContext context;
  context.env = env;
  context.collector = collector;
  context.poolSet = &poolSet;

  std::vector<std::unique_ptr<zan::CAudioProcessBase>> owned;
  auto make = [&](TestLeaf* p, const char* name, zan::CAudioProcessDefBase* d = nullptr) {
    owned.emplace_back(p);
    p->configure(name, d, &context, 0, false, 0, pool);
    return p;
  };
  zan::CAudioProcessBase* made = nullptr;
  ASSERT_EQ(firstLine(zan::CAudioProcessDefBase::createProcess(dynamic_cast<GainLeafDef*>(def), made, "plugin.gain",
                                                               &context, 0, 0, pool, false, false)),
            "");
  auto* gainLeaf = static_cast<GainLeaf*>(made);
  owned.emplace_back(made);
  gainLeaf->scale = true;
  auto* box = static_cast<TestContainer*>(make(new TestContainer, "plugin.box"));
  TestLeaf* pass = make(new TestLeaf, "plugin.pass");
  TestLeaf* mix = make(new TestLeaf, "plugin.mix", dynamic_cast<TestLeafDef*>(avgDef));
  TestLeaf* reader = make(new TestLeaf, "plugin.reader");
  GraphInput in;
  in.open(box, pool, {0, 1}, 44100.0, {0, 64});
  box->addForward(0, gainLeaf, 0);
  gainLeaf->linkOutput(pass, 0, 0);
  gainLeaf->linkOutput(mix, 0, 0);
  pass->linkOutput(mix, 0, 0);
  mix->linkOutput(reader, 0, 0);
  box->children = {gainLeaf, pass, mix};

  zan::CAudioParam* gain = collector->findParam("plugin.gain.gain");
  {
    zan::CUnfairLockGuard spin(env->lock);
    env->processingActive = true;
  }
  double last = 0;
  auto block = [&] {
    zan::CAudioParamChangeList* list;
    {
      zan::CUnfairLockGuard spin(env->lock);
      list = collector->takeAudioQueue();
    }
    zan::CAudioParamCollector::applyAudioChanges(list);
    zan::CAudioParamChangeList::destroy(list);
    in.feed(256, [](uint32_t r, uint32_t i) { return double(r + 1) * double(i % 16); });
    box->process();
    if (reader->collectInputs()) {
      last = reader->inputLane(0, 1)[15];
      reader->releaseInputs();
    }
  };

  RealtimeProducer producer(1 << 22, [&](int i) {
    gain->setValue(0, nullptr, nullptr, double(i));
    return true;
  });
  ASSERT_TRUE(producer.stepUntilProduced(100, block, "blocks before the probe"));
  for (int i = 0; i < 50; ++i)
    block();
  const int preparesBefore = gainLeaf->prepares;
  const int producedBefore = producer.produced();
  RealtimeProbe probe;
  // On a busy machine the producer may lag: run on until it made some
  // changes, within a bound.
  for (int i = 0; i < 5000 || (producer.produced() < producedBefore + 50 && i < 2000000); ++i)
    block();
  const RealtimeViolations seen = probe.stop();
  producer.stop();
  block();

  expectNoViolations(seen, "graph blocks applying queued parameter changes");
  EXPECT_GT(gainLeaf->prepares, preparesBefore) << "the changes reached prepare";
  EXPECT_EQ(box->compensatorCount(), 1) << "the container aligns what it forwards";
  EXPECT_EQ(mix->port(0).slots[1].sourceCount, 2);
  EXPECT_EQ(last, 2.0 * 15.0 * double(producer.produced())) << "lane 1 of the last block at the last gain";
  for (auto& p : owned)
    p->disconnect();
  owned.clear();
}

} // namespace
} // namespace zantest
