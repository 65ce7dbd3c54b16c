#pragma once
// A world for terminal processes and modules: the collector world with the
// product's types and the test leaf, a graph context and pool, definitions
// with global real-valued parameters, processes made by createProcess, input
// links whose channels carry groups, and a reader of the published blocks.

#include "Sources/Audio/Graph/AudioBufferPoolSet.h"
#include "Sources/Audio/Graph/AudioProcessTerminal.h"
#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "tests/audio/ParamCollectorTestUtil.h"
#include "tests/audio/ProcessTestUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zantest {

class TerminalWorld : public CollectorWorld
{
protected:
  void SetUp() override
  {
    CollectorWorld::SetUp();
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(kProcessTestTypes)), "");
    context.env = env;
    context.collector = collector;
    context.poolSet = &poolSet;
    pool = poolSet.getPool(0);
  }

  void TearDown() override
  {
    for (auto& p : processes)
      p->disconnect();
    processes.clear();
    CollectorWorld::TearDown();
  }

  // A definition of type with attributes; its parameters are added with
  // param() and the tree initialised with finish().
  zan::CObject* definition(const char* type, const char* name, const DefAttrs& attributes = {})
  {
    return addDef(root, type, name, attributes);
  }

  // A global real parameter name (defaults defText, range -1e6 .. 1e6)
  // allocated at index.
  void param(zan::CObject* def, int32_t index, const char* name, const char* defText, DefAttrs allocAttrs = {},
             DefAttrs paramAttrs = {})
  {
    DefAttrs a = {{"element-size", "1"}, {"min-values", "-1000000"}, {"max-values", "1000000"},
                  {"converter", "shared::real"}, {"def-values", defText}, {"is-global", "true"}};
    a.insert(a.end(), paramAttrs.begin(), paramAttrs.end());
    addDef(def, "audio:param", name, a);
    const std::string i = std::to_string(index);
    allocAttrs.emplace_back("index", i.c_str());
    allocAttrs.emplace_back("param-name", name);
    addDef(def, "audio:param-alloc", (std::string("alloc-") + name).c_str(), allocAttrs);
  }

  zan::CAudioProcessBase* create(zan::CObject* def, const char* name, int32_t group = 0)
  {
    EXPECT_EQ(initTree(def), "");
    zan::CAudioProcessBase* out = nullptr;
    EXPECT_EQ(firstLine(zan::CAudioProcessDefBase::createProcess(dynamic_cast<zan::CAudioProcessDefBase*>(def), out,
                                                                 name, &context, group, 0, pool, false, false)),
              "");
    processes.emplace_back(out);
    return out;
  }

  // Sets group g of a parameter and hands the change to the audio side.
  void setParam(const char* fullName, double value, uint32_t group = 0)
  {
    collector->findParam(fullName)->setValue(group, nullptr, nullptr, value);
    runSubBlock();
  }

  // A reader linked to the output of process: a test leaf that keeps what
  // reaches its port 0.
  TestLeaf* reader(zan::CAudioProcessBase* process)
  {
    auto* leaf = new TestLeaf;
    processes.emplace_back(leaf);
    process->linkOutput(leaf, 0, 0);
    return leaf;
  }

  zan::CAudioBufferPoolSet poolSet;
  zan::CAudioBufferPool* pool = nullptr;
  zan::CAudioProcessContext context;
  std::vector<std::unique_ptr<zan::CAudioProcessBase>> processes;
};

// An input link whose channels carry (id, group, latency).
struct LaneSpec
{
  int32_t id;
  uint32_t group = 0;
  uint32_t latency = 0;
};

inline void setLanes(zan::CAudioProcessLink* link, const std::vector<LaneSpec>& lanes, double rate)
{
  std::vector<zan::CAudioChannelRecord> records(lanes.size());
  for (size_t i = 0; i < lanes.size(); ++i) {
    records[i].id = lanes[i].id;
    records[i].group = lanes[i].group;
    records[i].latency = lanes[i].latency;
  }
  link->setLayout(records.data(), uint32_t(records.size()), rate);
}

// A module that scales its input by "level" (index 0) and adds "latency"
// (index 1) samples to its streams; it counts what the terminal calls.
// Past createLimit instances (-1: none) ScaleTerminal makes no more, as when
// memory runs out.
class ScaleModule : public zan::CAudioModule
{
public:
  ScaleModule() { ++created; }

  void bindParams() override
  {
    regParam(0, &level, &levelChanged);
    regParam(1, &latency, &latencyChanged);
  }
  void init() override { ++inits; }
  void prepare() override
  {
    ++prepares;
    sawLevelChanged = levelChanged;
    sawInitial = initialPrepare;
    gain = readParam(level, 1.0);
    const uint32_t extra = uint32_t(readParam(latency, 0.0));
    for (uint32_t c = 0; c < channelCount; ++c)
      streams[c].latency = inputLatency + extra;
  }
  void process() override
  {
    for (uint32_t c = 0; c < channelCount; ++c) {
      double* out = allocBlock();
      const double* in = inputSamples(c);
      for (uint32_t i = 0; i < blockLength; ++i)
        out[i] = in[i] * gain;
      streams[c].buffer = out;
    }
  }
  void reset() override { ++resets; }

  static inline int created = 0;
  static inline int createLimit = -1;
  const zan::CAudioParamStorage* level = nullptr;
  const zan::CAudioParamStorage* latency = nullptr;
  uint8_t levelChanged = 0;
  uint8_t latencyChanged = 0;
  uint8_t sawLevelChanged = 0;
  uint8_t sawInitial = 0;
  double gain = 1.0;
  int inits = 0;
  int prepares = 0;
  int resets = 0;
};

class ScaleTerminal : public zan::CAudioProcessTerminal<ScaleModule>
{
public:
  zan::CAudioModule* createModule(CModuleRecord* record) override
  {
    if (ScaleModule::createLimit >= 0 && ScaleModule::created >= ScaleModule::createLimit)
      return nullptr;
    return CAudioProcessTerminal::createModule(record);
  }
};

// "test:scale-def": makes a ScaleTerminal.
class ScaleDef : public zan::CAudioProcessDefBase
{
public:
  static zan::CObject* createObject() { return createInPool<ScaleDef>(); }
  zan::CAudioProcessBase* newProcess() override { return new ScaleTerminal; }
};

inline const zan::CCreatorEntry kScaleTypes[] = {
    {"test:scale-def", &ScaleDef::createObject, &zan::CObject::initObjectClass},
    {"", nullptr, nullptr},
};

// What the reader's port 0 holds this block, by lane slot; the buffers'
// identities too (null where a lane is silent).
struct ReadBlock
{
  std::vector<std::vector<double>> lanes;
  std::vector<const double*> buffers;
  std::vector<int32_t> ids;
};

inline ReadBlock readBlock(zan::CAudioProcessBase* reader)
{
  ReadBlock out;
  if (!reader->collectInputs())
    return out;
  const uint32_t n = reader->getBlockLength();
  zan::CAudioProcessPort& p = reader->port(0);
  for (uint32_t k = 0; k < p.laneCount; ++k) {
    const double* in = reader->inputLane(0, int32_t(k));
    out.lanes.emplace_back(in, in + n);
    out.buffers.push_back(p.laneSources[k] ? p.laneSources[k]->buffer : nullptr);
    out.ids.push_back(p.slots[k].record.id);
  }
  reader->releaseInputs();
  return out;
}

} // namespace zantest
