#pragma once
// A world for registry tests: the collector world, an undo history as the
// interface base makes it ("interface-base"), parameters under
// "plugin.modMain" with registry flags, state blobs and preset records built
// by hand, factory banks embedded as resources, and registries made and
// initialised as the object tree does.

#include "Sources/Audio/Params/AudioParamRegistry.h"
#include "Sources/Audio/Params/AudioPresetBank.h"
#include "Sources/Audio/Params/AudioRoutingInfoProvider.h"
#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/ResourceReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "tests/audio/ParamCollectorTestUtil.h"
#include "tests/audio/ParamUndoTestUtil.h"

#include <cstring>
#include <string>
#include <vector>

namespace zantest {

inline zan::CByteBuffer bufferOf(zan::CWriteSeqBuffer& out)
{
  zan::CByteBuffer bytes;
  bytes.setSize(out.getSize());
  out.copyTo(bytes.data());
  return bytes;
}

// The first keep bytes of bytes (setSize alone does not keep them).
inline zan::CByteBuffer cutBytes(const zan::CByteBuffer& bytes, uint32_t keep)
{
  zan::CByteBuffer cut;
  cut.setSize(keep < bytes.size() ? keep : bytes.size());
  if (cut.size() > 0)
    std::memcpy(cut.data(), bytes.data(), cut.size());
  return cut;
}

// A state blob: the parameter's full name, then a storage of element size 1
// made by the value sets (a group each, the first replacing the layout).
inline zan::CByteBuffer blobOf(const char* fullName, uint32_t dataType, const std::vector<std::vector<double>>& groups,
                               const zan::CAudioParamData* items = nullptr)
{
  zan::CAudioParamLayout layout;
  layout.elementSize = 1;
  layout.dataType = dataType;
  zan::CAudioParamStorage storage;
  storage.setLayout(layout);
  for (size_t g = 0; g < groups.size(); ++g) {
    zan::CAudioParamValueSet set;
    set.group = g == 0 ? zan::CAudioParamValueSet::kWholeStorage : uint32_t(g);
    set.count = int32_t(groups[g].size());
    set.truncate = true;
    set.layout = layout;
    set.values = groups[g].data();
    set.items = items ? items : &storage.getItems();
    storage.applyValues(set);
  }
  zan::CWriteSeqBuffer out;
  EXPECT_EQ(firstLine(out.writeString(fullName)), "");
  EXPECT_EQ(firstLine(storage.save(out, -1)), "");
  return bufferOf(out);
}

// A float parameter's blob: one value per group.
inline zan::CByteBuffer floatBlob(const char* fullName, const std::vector<double>& groupValues)
{
  std::vector<std::vector<double>> groups;
  for (double v : groupValues)
    groups.push_back({v});
  return blobOf(fullName, zan::kParamFloat, groups);
}

// A string parameter's blob: one text in group 0.
inline zan::CByteBuffer stringBlob(const char* fullName, const char* value)
{
  zan::CAudioParamData items;
  const double id = double(items.addString(value));
  return blobOf(fullName, zan::kParamString, {{id}}, &items);
}

enum class Stored
{
  kNone,
  kStorable,
  kPersistent,
  kGlobal,
};

// Counts the registry's own notifications and keeps their senders.
class RegistryRecorder : public zan::CUpdateListener
{
public:
  explicit RegistryRecorder(zan::CAudioParamRegistry* registry) { setNotifier(registry, 0); }
  ~RegistryRecorder() override { detach(); }
  void onUpdate(const zan::CUpdate* update) override { senders.push_back(update->sender); }
  std::vector<const void*> senders;
};

// The wrapper's routing hook, counted.
struct FakeRoutingProvider : zan::CAudioRoutingInfoProvider
{
  void updateRoutingInfo(zan::CAudioParamUndoData*, zan::CAudioParamChangeList* batch) override
  {
    ++calls;
    lastBatch = batch;
  }
  int calls = 0;
  zan::CAudioParamChangeList* lastBatch = nullptr;
};

class RegistryWorld : public CollectorWorld
{
protected:
  using Attrs = std::vector<std::pair<const char*, std::string>>;

  void SetUp() override
  {
    CollectorWorld::SetUp();
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(kUndoTestTypes)), "");
    zan::CObject* child = nullptr;
    ASSERT_EQ(firstLine(root->findChild("plugin")->addChild(child, "test:param-undo", "interface-base", false)), "");
    set(child, "undo-count-max", "32", false);
    set(child, "param-collector", "^param-collector", false);
    ASSERT_EQ(firstLine(child->init()), "");
    undo = dynamic_cast<TestUndo*>(child);
  }

  void TearDown() override
  {
    for (const std::string& n : mResources)
      zan::gResourceMap.removeKey(n.c_str());
    CollectorWorld::TearDown();
  }

  // A bound parameter with its registry flags.
  zan::CAudioParam* param(const char* name, const char* defText, Stored stored, uint32_t type = zan::kParamFloat)
  {
    zan::CAudioParam* p = bound(name, defText, type, type == zan::kParamFloat ? "shared::real" : "shared::text");
    infos.back()->setRegistryFlags(stored == Stored::kGlobal, stored == Stored::kStorable,
                                   stored == Stored::kPersistent);
    return p;
  }

  // The master registry's attributes as the product's template gives them.
  static Attrs masterAttrs(const char* file = "TestFactory.cbf")
  {
    return {{"hierarchy", "plugin.modMain"},
            {"def-name-remap", "plugin=audio"},
            {"is-master", "true"},
            {"id", "tbqz"},
            {"param-collector", "^param-collector"},
            {"param-undo", "^interface-base"},
            {"preset-naming", "Master preset"},
            {"preset-name-param", "plugin.modMain.preset-name"},
            {"file", file}};
  }

  // Made, given its attributes, initialised; the report of init or
  // initChilds in *report when asked for, else expected absent.
  zan::CAudioParamRegistry* makeRegistry(const char* name, const Attrs& attrs, zan::CError** report = nullptr)
  {
    zan::CObject* child = nullptr;
    EXPECT_EQ(firstLine(root->findChild("plugin")->addChild(child, "audio:param-registry", name, false)), "");
    for (const auto& a : attrs)
      set(child, a.first, a.second.c_str(), false);
    zan::CError* e = child->init();
    if (!e)
      e = child->initChilds();
    if (report)
      *report = e;
    else
      EXPECT_EQ(firstLine(e), "") << name;
    return dynamic_cast<zan::CAudioParamRegistry*>(child);
  }

  // A preset of float entries keyed below "plugin.modMain."; a master
  // preset ("tbqz:") also carries its visible name as "preset-name".
  static zan::CAudioPreset preset(const char* name, std::vector<std::pair<const char*, double>> entries)
  {
    zan::CAudioPreset p;
    p.setName(name);
    for (const auto& e : entries)
      p.findOrAddEntry(e.first)->value = floatBlob(("plugin.modMain." + std::string(e.first)).c_str(), {e.second});
    const std::string full = name;
    if (full.rfind("tbqz:", 0) == 0)
      p.findOrAddEntry("preset-name")->value = stringBlob("plugin.modMain.preset-name", full.substr(5).c_str());
    return p;
  }

  template <class Record>
  static zan::CByteBuffer recordOf(const Record& record)
  {
    zan::CWriteSeqBuffer out;
    EXPECT_EQ(firstLine(record.save(out)), "");
    return bufferOf(out);
  }

  // Registers the bank as the embedded "abnk" resource of that name.
  void embedBank(const char* name, const zan::CAudioPresetBank& bank, uint32_t keepBytes = ~0u)
  {
    zan::CByteBuffer data = recordOf(bank);
    data = cutBytes(data, keepBytes);
    zan::CWriteSeqBuffer out;
    ASSERT_EQ(firstLine(out.writeCompressedData(data, zan::makeBlockId("abnk"))), "");
    std::vector<uint8_t> row(4 + out.getSize());
    const uint32_t size = out.getSize();
    std::memcpy(row.data(), &size, 4);
    out.copyTo(row.data() + 4);
    mRows.push_back(std::move(row));
    mResources.push_back(name);
    const zan::CResourceRow table[] = {{mRows.back().data(), name}, {nullptr, nullptr}};
    zan::registerResourceTable(table);
  }

  static double value(zan::CAudioParam* p, int32_t group = 0)
  {
    return zan::CAudioParam::readValue(p->getValues(), group, 0);
  }
  static double audioValue(zan::CAudioParam* p, int32_t group = 0)
  {
    return zan::CAudioParam::readValue(p->getAudioValues(), group, 0);
  }

  // A user edit through the editor: one undo step.
  void edit(zan::CAudioParam* p, double v, const char* label = "edit")
  {
    zan::CAudioParamUndoData* entry = zan::CAudioParamUndoData::create(label, false, -1);
    zan::CAudioParamChangeContext context;
    context.undoData = entry;
    zan::CAudioParamValueSet set;
    set.group = 0;
    set.count = 1;
    set.truncate = true;
    set.changer = this;
    set.layout = p->getValues().getLayout();
    set.values = &v;
    set.items = &p->getValues().getItems();
    p->setValues(set, nullptr, &context);
    undo->submitUndoData(entry);
  }

  // The labels after "Undo history start".
  std::vector<std::string> history(int32_t* position = nullptr)
  {
    std::vector<std::string> labels = undoLabels(undo, position);
    labels.erase(labels.begin());
    return labels;
  }

  static zan::CError* activate(zan::CAudioParamRegistry* r, const zan::CByteBuffer& record, bool persistent,
                               int32_t group = -1)
  {
    zan::CMemoryReader reader(record.data(), int32_t(record.size()));
    return r->activatePreset(reader, persistent, group);
  }

  TestUndo* undo = nullptr;

private:
  std::vector<std::vector<uint8_t>> mRows; // a moved row keeps its bytes where they are
  std::vector<std::string> mResources;
};

} // namespace zantest
