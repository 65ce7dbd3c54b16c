#pragma once
// Test processes of the audio graph: a leaf that passes its input lanes on
// or scales them into blocks of its own, counting its prepares; the
// definition type "test:leaf-def" that makes it; and graph inputs fed as the
// plug-in wrapper feeds the outermost process.

#include "Sources/Audio/Graph/AudioBufferPool.h"
#include "Sources/Audio/Graph/AudioProcessBase.h"
#include "Sources/Audio/Graph/AudioProcessDefBase.h"
#include "Sources/Core/Objects/ObjectClass.h"
#include "tests/core/ObjectTestUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zantest {

class TestLeaf : public zan::CAudioProcessBase
{
public:
  static constexpr int kSlots = 4;

  // Slot i bound to the definition's allocation of index i.
  void bindParams() override
  {
    for (int i = 0; i < kSlots; ++i)
      bindParam(i, &values[i], &masks[i]);
  }

  void prepare() override
  {
    ++prepares;
    sawLayoutChanged = isLayoutChanged();
    for (int i = 0; i < kSlots; ++i)
      masksSeen[i] = masks[i];
    if (!isLayoutChanged())
      return;
    // Output lanes mirror the lanes of port 0.
    zan::CAudioChannelRecord records[zan::CAudioProcessPort::kMaxLanes];
    const zan::CAudioProcessPort& in = port(0);
    for (uint32_t k = 0; k < in.laneCount; ++k) {
      records[k] = in.slots[k].record;
      records[k].latency += extraLatency;
    }
    setOutputLayout(records, in.laneCount, getSampleRate());
  }

  void process() override
  {
    if (!collectInputs())
      return;
    for (uint32_t k = 0; k < outputChannelCount(); ++k) {
      if (!scale) {
        const zan::CAudioChannelRecord* source = port(0).laneSources[k];
        setOutputBuffer(k, source ? source->buffer : nullptr, false);
        continue;
      }
      double* out = allocBlock();
      const double* in = inputLane(0, int32_t(k));
      for (uint32_t i = 0; i < getBlockLength(); ++i)
        out[i] = in[i] * gain;
      setOutputBuffer(k, out, true);
    }
    publishOutputs();
    releaseInputs();
  }

  bool scale = false;
  double gain = 1.0;
  uint32_t extraLatency = 0;
  int prepares = 0;
  bool sawLayoutChanged = false;
  const zan::CAudioParamStorage* values[kSlots] = {};
  uint32_t masks[kSlots] = {};
  uint32_t masksSeen[kSlots] = {};
};

class TestLeafDef : public zan::CAudioProcessDefBase
{
public:
  static zan::CObject* createObject() { return createInPool<TestLeafDef>(); }
  zan::CAudioProcessBase* newProcess() override { return new TestLeaf; }
};

inline const zan::CCreatorEntry kProcessTestTypes[] = {
    {"test:leaf-def", &TestLeafDef::createObject, &zan::CObject::initObjectClass},
    {"", nullptr, nullptr},
};

using DefAttrs = std::vector<std::pair<const char*, const char*>>;

// A definition object of type below parent with its attributes, not
// initialised.
inline zan::CObject* addDef(zan::CObject* parent, const char* type, const char* name, const DefAttrs& attributes = {})
{
  zan::CObject* made = nullptr;
  EXPECT_EQ(firstLine(parent->addChild(made, type, name, false)), "");
  for (const auto& a : attributes)
    EXPECT_EQ(firstLine(made->setAttribute(a.first, a.second, false)), "");
  return made;
}

// init, the descendants (children first), then initChilds, as the loader
// runs them; the first failure's first line.
inline std::string initTree(zan::CObject* o)
{
  std::string line = firstLine(o->init());
  if (!line.empty())
    return line;
  for (zan::CObject* c : o->children) {
    line = initTree(c);
    if (!line.empty())
      return line;
  }
  return firstLine(o->initChilds());
}

// Feeds n samples of value(record, i) into every record of link, as the
// wrapper feeds the graph input.
template <class F>
void feedLink(zan::CAudioProcessLink* link, zan::CAudioBufferPool* pool, uint32_t n, F value)
{
  for (uint32_t r = 0; r < link->channelCount(); ++r) {
    double* b = static_cast<double*>(pool->alloc(int32_t(n * sizeof(double))));
    for (uint32_t i = 0; i < n; ++i)
      b[i] = value(r, i);
    link->record(r).buffer = b;
  }
  link->blockLength = n;
}

// An input link of a process as the wrapper makes one, and its blocks.
class GraphInput
{
public:
  // Channels with ids `ids`, latencies `latencies` (0 when absent).
  void open(zan::CAudioProcessBase* process, zan::CAudioBufferPool* pool, std::vector<int32_t> ids, double rate,
            std::vector<uint32_t> latencies = {}, int32_t port = 0, int32_t set = 0)
  {
    mPool = pool;
    link = process->addInputLink(port, set);
    setLayout(ids, rate, latencies);
  }

  void setLayout(std::vector<int32_t> ids, double rate, std::vector<uint32_t> latencies = {})
  {
    std::vector<zan::CAudioChannelRecord> records(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
      records[i].id = ids[i];
      records[i].latency = i < latencies.size() ? latencies[i] : 0;
    }
    link->setLayout(records.data(), uint32_t(records.size()), rate);
  }

  // One block of n samples: channel record r gets value(r, i).
  template <class F>
  void feed(uint32_t n, F value)
  {
    feedLink(link, mPool, n, value);
  }

  zan::CAudioProcessLink* link = nullptr;

private:
  zan::CAudioBufferPool* mPool = nullptr;
};

// The samples of a reader's input lanes of port 0 this block, as the wrapper
// reads the output process: collect, copy, release.
inline std::vector<std::vector<double>> readLanes(zan::CAudioProcessBase* reader)
{
  std::vector<std::vector<double>> out;
  if (!reader->collectInputs())
    return out;
  const uint32_t n = reader->getBlockLength();
  for (uint32_t k = 0; k < reader->port(0).laneCount; ++k) {
    const double* in = reader->inputLane(0, int32_t(k));
    out.emplace_back(in, in + n);
  }
  reader->releaseInputs();
  return out;
}

// A process that holds others: collects (which runs its forwards), releases
// its own inputs and runs its children in order.
class TestContainer : public TestLeaf
{
public:
  TestContainer() { mLeaf = false; }
  void process() override
  {
    if (collectInputs())
      releaseInputs();
    for (zan::CAudioProcessBase* child : children)
      child->process();
  }
  std::vector<zan::CAudioProcessBase*> children;
};

} // namespace zantest
