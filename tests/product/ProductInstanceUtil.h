#pragma once
// One instance of the product built from its embedded definition data as the
// wrapper builds it: "plugin" made below the root from the template that
// shared::audio names, the two graphs made from shared::audio.modMain and
// modOutput with a process context, the main graph's output linked to the
// output stage, then every parameter bound (start-up of the registries).
// The embedding executable's resource table holds "SharedData.xml",
// "FactoryROM.cbf" and the fonts the data names.

#include "Sources/Audio/Graph/AudioBufferPoolSet.h"
#include "Sources/Audio/Graph/AudioProcess.h"
#include "Sources/Audio/Graph/AudioProcessDefBase.h"
#include "Sources/Audio/Interface/AudioVizCollector.h"
#include "Sources/Audio/Params/AudioEnv.h"
#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamRegistry.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/ResourceReader.h"
#include "tests/audio/ConverterTestUtil.h"
#include "tests/audio/ProcessTestUtil.h"
#include "tests/core/AppDataTestUtil.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zantest {

// A parameter's state blob read back: its name and storage record.
struct Blob
{
  std::string name;
  zan::CAudioParamStorage storage;
  std::string error;

  explicit Blob(const zan::CByteBuffer& bytes)
  {
    zan::CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
    zan::CString read;
    error = firstLine(reader.readString(read));
    name = text(read);
    // The record's data type (after version and element size) chooses the
    // layout it is read in.
    const size_t type = 4 + name.size() + 8;
    if (error.empty() && bytes.size() >= type + 4) {
      zan::CAudioParamLayout layout;
      std::memcpy(&layout.dataType, bytes.data() + type, 4);
      storage.setLayout(layout);
      error = firstLine(storage.load(reader));
    }
  }

  std::vector<double> values() const
  {
    const double* v = storage.getGroupValues(0);
    return std::vector<double>(v, v + storage.getElementCount(0));
  }
  std::string string() const { return text(storage.getItems().getString(uint32_t(storage.getGroupValues(0)[0]))); }
  std::vector<uint8_t> raw() const
  {
    const zan::CByteBuffer& bytes = storage.getItems().getRaw(uint32_t(storage.getGroupValues(0)[0]));
    return std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.size());
  }
};

class ProductWorld : public ConverterWorld
{
protected:
  // The executable's embedded table, registered once.
  virtual const zan::CResourceRow* resources() const = 0;

  void SetUp() override
  {
    appData = std::make_unique<AppDataWorld>();
    ConverterWorld::SetUp();
    zan::registerResourceTable(resources());
    ASSERT_EQ(firstLine(shared->loadXMLData("SharedData.xml", true)), "");
  }

  void TearDown() override
  {
    if (modOutput)
      modOutput->disconnect();
    if (modMain)
      modMain->disconnect();
    input.reset();
    modMain.reset();
    modOutput.reset();
    ConverterWorld::TearDown();
    poolSet.reset();
    appData.reset();
  }

  // The instance, its main graph fed with a stereo input at rate and read at
  // the output stage; "" or the first line of the first report.
  std::string makeInstance(double rate = 44100.0)
  {
    zan::CObject* audio = root->findObject("shared::audio");
    if (!audio)
      return "no shared::audio";
    if (zan::CError* e = root->createChild(plugin, audio->getAttrString("plugin-tag"), "plugin", true, nullptr,
                                           nullptr))
      return firstLine(e);
    if (zan::CError* e = root->findObjectChecked(env, "plugin.audio-env"))
      return firstLine(e);
    if (zan::CError* e = root->findObjectChecked(collector, "plugin.param-collector"))
      return firstLine(e);
    if (zan::CError* e = root->findObjectChecked(viz, "plugin.viz-collector"))
      return firstLine(e);
    if (zan::CError* e = root->findObjectChecked(registry, "plugin.param-registry"))
      return firstLine(e);
    poolSet = std::make_unique<zan::CAudioBufferPoolSet>();
    context.env = env;
    context.poolSet = poolSet.get();
    context.collector = collector;
    context.vizCollector = viz;
    pool = poolSet->getPool(0);
    for (auto [path, name, out] : {std::make_tuple("shared::audio.modMain", "plugin.modMain", &modMain),
                                   std::make_tuple("shared::audio.modOutput", "plugin.modOutput", &modOutput)}) {
      zan::CAudioProcessDefBase* def = nullptr;
      if (zan::CError* e = root->findObjectChecked(def, path))
        return firstLine(e);
      zan::CAudioProcessBase* made = nullptr;
      const std::string line =
          firstLine(zan::CAudioProcessDefBase::createProcess(def, made, name, &context, 0, 0, pool, false, false));
      out->reset(made);
      if (!made)
        return line;
    }
    input = std::make_unique<GraphInput>();
    input->open(modMain.get(), pool, {0, 1}, rate);
    modMain->linkOutput(modOutput.get(), 0, 0);
    collector->bindAllParams();
    return "";
  }

  zan::CAudioParam* param(const char* fullName) { return collector->findParam(fullName); }

  // Takes, applies and destroys the change queue, as before each sub-block.
  void applyQueue()
  {
    zan::CAudioParamChangeList* list = nullptr;
    {
      zan::CUnfairLockGuard spin(env->lock);
      list = collector->takeAudioQueue();
    }
    zan::CAudioParamCollector::applyAudioChanges(list);
    zan::CAudioParamChangeList::destroy(list);
  }

  // One sub-block: the queue applied, lane r of the input carrying
  // value(r, i), the main graph run; the output stage's input lanes, read as
  // the wrapper reads them.
  template <class F>
  std::vector<std::vector<double>> block(uint32_t n, F value)
  {
    applyQueue();
    input->feed(n, value);
    modMain->process();
    return readLanes(modOutput.get());
  }

  std::vector<std::vector<double>> silence(uint32_t n = 64)
  {
    return block(n, [](uint32_t, uint32_t) { return 0.0; });
  }

  zan::CAudioProcess* mainGraph() { return static_cast<zan::CAudioProcess*>(modMain.get()); }

  std::unique_ptr<AppDataWorld> appData;
  zan::CObject* plugin = nullptr;
  zan::CAudioEnv* env = nullptr;
  zan::CAudioParamCollector* collector = nullptr;
  zan::CAudioVizCollector* viz = nullptr;
  zan::CAudioParamRegistry* registry = nullptr;
  std::unique_ptr<zan::CAudioBufferPoolSet> poolSet;
  zan::CAudioBufferPool* pool = nullptr;
  zan::CAudioProcessContext context;
  std::unique_ptr<zan::CAudioProcessBase> modMain;
  std::unique_ptr<zan::CAudioProcessBase> modOutput;
  std::unique_ptr<GraphInput> input;
};

} // namespace zantest
