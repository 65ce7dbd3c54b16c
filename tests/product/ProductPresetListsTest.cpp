// The product's preset lists as the module embeds them: the reverb modes, the
// spatial modes and the colour schemes, each the default of the
// application-data item a quick selector reads, and each activated through
// its registry in an instance.

#include "Sources/Audio/Params/AudioParamDef.h"
#include "Sources/Audio/Params/AudioPresetBank.h"
#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/UI/Presets/PresetBankStore.h"
#include "tests/product/ProductInstanceUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zan {
extern const CResourceRow gProductDataResources[];
}

namespace zantest {
namespace {

struct PresetList
{
  const char* item;
  bool global;
  const char* registry;
  const char* id;
  const char* hierarchy;
  std::vector<std::string> keys; // sorted
};

const PresetList kPresetLists[] = {
    {"mode-presets", false, "plugin.param-registry-mode", "25w3A", "plugin.modMain.modBrindlehall.mode-params",
     {"cross-gain", "delay-ramp", "len-ramp", "makeup-gain", "mode-name", "op-count", "ramp-type", "vol-ramp"}},
    {"diff-presets", false, "plugin.param-registry-diff", "25w3B", "plugin.modMain.modBrindlehall.diff-params",
     {"mode-name", "seed", "time", "type"}},
    {"uicolor-presets", true, "plugin.param-registry-uicolor", "QMUS", "plugin.modMain.uicolor-params",
     {"mode-name", "palette"}},
};

std::string definitionOf(const std::string& instanceName)
{
  return "audio." + instanceName.substr(std::string("plugin.").size());
}

void walkDefinitions(zan::CObject* object, std::vector<zan::CAudioParamDef*>& out)
{
  if (auto* def = dynamic_cast<zan::CAudioParamDef*>(object))
    out.push_back(def);
  for (zan::CObject* child : object->children)
    walkDefinitions(child, out);
}

bool sameContent(const Blob& a, const Blob& b)
{
  switch (a.storage.getLayout().dataType) {
  case zan::kParamString:
    return a.string() == b.string();
  case zan::kParamRaw:
    return a.raw() == b.raw();
  default:
    return a.values() == b.values();
  }
}

class ProductPresetLists : public ProductWorld
{
protected:
  const zan::CResourceRow* resources() const override { return zan::gProductDataResources; }

  static zan::CAppData* storeOf(const PresetList& list)
  {
    if (list.global)
      return zan::gAppDataGlobal;
    return zan::gAppDataLocal;
  }

  // The list as a selector holds it after reading its item.
  static void load(const PresetList& list, zan::CPresetBankStore& store)
  {
    store.attach(storeOf(list), list.item);
    store.load(false);
  }

  // Its one bank; null when it holds another count of banks.
  static const zan::CAudioPresetBank* onlyBank(const PresetList& list, zan::CPresetBankStore& store)
  {
    load(list, store);
    return store.getBanks().count() == 1 ? &store.getBanks()[0] : nullptr;
  }

  static std::vector<std::string> names(const zan::CPresetBankStore& store)
  {
    std::vector<std::string> out;
    for (const zan::CAudioPresetBank* bank : store.getBanks())
      for (int32_t i = 0; i < bank->getPresetCount(); ++i)
        out.push_back(text(bank->getPreset(i).getName()));
    return out;
  }

  const zan::CAudioParamInfo* info(const std::string& definitionName)
  {
    auto* def = dynamic_cast<zan::CAudioParamDef*>(root->findObject(("shared::" + definitionName).c_str()));
    return def ? &def->getInfo() : nullptr;
  }

  // Every defined parameter of the instance, by instance name, as its state
  // blob.
  std::map<std::string, std::vector<uint8_t>> snapshot()
  {
    std::vector<zan::CAudioParamDef*> defs;
    walkDefinitions(root->findObject("shared::audio"), defs);
    std::map<std::string, std::vector<uint8_t>> out;
    for (zan::CAudioParamDef* def : defs) {
      const std::string name = "plugin." + text(def->getInfo().getFullName()).substr(std::string("audio.").size());
      if (zan::CAudioParam* p = param(name.c_str())) {
        zan::CByteBuffer blob;
        p->save(blob, nullptr, -1);
        out[name].assign(blob.data(), blob.data() + blob.size());
      }
    }
    return out;
  }
};

TEST_F(ProductPresetLists, EachItemIsOneBankOfItsRegistryStartingWithDefault)
{
  for (const PresetList& list : kPresetLists) {
    SCOPED_TRACE(list.item);
    zan::CPresetBankStore store;
    const zan::CAudioPresetBank* only = onlyBank(list, store);
    ASSERT_NE(only, nullptr);
    const zan::CAudioPresetBank& bank = *only;
    ASSERT_GE(bank.getPresetCount(), 2);
    EXPECT_EQ(text(bank.getPreset(0).getName()), std::string(list.id) + ":Default");
    std::set<std::string> titles;
    for (int32_t p = 0; p < bank.getPresetCount(); ++p) {
      const zan::CAudioPreset& preset = bank.getPreset(p);
      zan::CString prefix;
      zan::CString title;
      zan::splitNamePrefix(preset.getName(), prefix, title);
      SCOPED_TRACE(text(preset.getName()));
      EXPECT_EQ(text(prefix), list.id);
      EXPECT_TRUE(titles.insert(text(title)).second) << "a title given twice";
      std::vector<std::string> keys;
      for (const auto& entry : preset.getStates()) {
        const std::string key = text(entry.key);
        keys.push_back(key);
        const Blob blob(entry.value);
        ASSERT_EQ(blob.error, "") << key;
        EXPECT_EQ(blob.name, definitionOf(list.hierarchy) + "." + key);
        const zan::CAudioParamInfo* i = info(blob.name);
        ASSERT_NE(i, nullptr) << key;
        ASSERT_EQ(blob.storage.getLayout().dataType, i->getLayout().dataType) << key;
        if (key == "mode-name") {
          EXPECT_EQ(blob.string(), text(title));
        }
        if (i->getLayout().dataType == zan::kParamFloat) {
          for (double v : blob.values())
            EXPECT_EQ(i->clampToRange(0, v), v) << key << " lies outside its range";
        }
      }
      std::sort(keys.begin(), keys.end());
      EXPECT_EQ(keys, list.keys);
    }
  }
}

// "Default" holds what the definitions give; the default colour scheme is
// the palette's own default blob, and every other scheme differs from it.
TEST_F(ProductPresetLists, DefaultHoldsTheDefinitionsDefaults)
{
  for (const PresetList& list : kPresetLists) {
    SCOPED_TRACE(list.item);
    zan::CPresetBankStore store;
    const zan::CAudioPresetBank* only = onlyBank(list, store);
    ASSERT_NE(only, nullptr);
    const zan::CAudioPresetBank& bank = *only;
    for (const auto& entry : bank.getPreset(0).getStates()) {
      const Blob blob(entry.value);
      const zan::CAudioParamInfo* i = info(blob.name);
      ASSERT_NE(i, nullptr) << blob.name;
      if (blob.storage.getLayout().dataType != zan::kParamFloat)
        continue;
      const zan::CAudioParamStorage& defaults = i->getDefaults();
      ASSERT_EQ(blob.storage.getElementCount(0), defaults.getElementCount(0)) << blob.name;
      for (int32_t e = 0; e < defaults.getElementCount(0); ++e) {
        const double expected = defaults.getGroupValues(0)[e];
        EXPECT_NEAR(blob.values()[e], expected, 1e-12 * std::fabs(expected)) << blob.name << " " << e;
      }
    }
  }

  zan::CByteBuffer paletteDefault;
  zan::gAppDataLocal->readData("uicolor-palette", paletteDefault, zan::kAppDataRawId, false);
  ASSERT_GT(paletteDefault.size(), 8u);
  const std::vector<uint8_t> expected(paletteDefault.data(), paletteDefault.data() + paletteDefault.size());
  zan::CPresetBankStore schemes;
  const zan::CAudioPresetBank* only = onlyBank(kPresetLists[2], schemes);
  ASSERT_NE(only, nullptr);
  const zan::CAudioPresetBank& bank = *only;
  for (int32_t p = 0; p < bank.getPresetCount(); ++p) {
    const zan::CAudioPreset::CEntry* palette = bank.getPreset(p).findEntry("palette");
    ASSERT_NE(palette, nullptr);
    const Blob blob(palette->value);
    EXPECT_EQ(blob.raw().size(), expected.size()) << "every scheme holds every colour";
    EXPECT_EQ(blob.raw() == expected, p == 0) << text(bank.getPreset(p).getName());
  }
}

// Each preset activates through its registry (as the quick selector's pick
// does), takes every value it holds, names the mode, and touches no
// parameter outside the registry's hierarchy.
TEST_F(ProductPresetLists, EveryPresetActivatesThroughItsRegistryAndStaysBelowItsHierarchy)
{
  ASSERT_EQ(makeInstance(), "");
  for (const PresetList& list : kPresetLists) {
    SCOPED_TRACE(list.item);
    auto* reg = dynamic_cast<zan::CAudioParamRegistry*>(root->findObject(list.registry));
    ASSERT_NE(reg, nullptr);
    zan::CPresetBankStore store;
    const zan::CAudioPresetBank* only = onlyBank(list, store);
    ASSERT_NE(only, nullptr);
    const zan::CAudioPresetBank& bank = *only;
    const std::string below = std::string(list.hierarchy) + ".";
    zan::CAudioParam* modeName = param((below + "mode-name").c_str());
    ASSERT_NE(modeName, nullptr);
    // Last first, so that "Default" comes after a preset that differs.
    for (int32_t p = bank.getPresetCount() - 1; p >= 0; --p) {
      const zan::CAudioPreset& preset = bank.getPreset(p);
      SCOPED_TRACE(text(preset.getName()));
      const auto before = snapshot();
      ASSERT_TRUE(before.count("plugin.modMain.modBrindlehall.time")) << "the snapshot sees outside the hierarchy";
      zan::CWriteSeqBuffer record;
      ASSERT_EQ(firstLine(preset.save(record)), "");
      zan::CByteBuffer bytes;
      record.getData(bytes);
      zan::CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
      ASSERT_EQ(firstLine(reg->activatePreset(reader, false, -1)), "");
      applyQueue();
      const auto after = snapshot();
      int changed = 0;
      for (const auto& [name, blob] : after)
        if (before.at(name) != blob) {
          ++changed;
          EXPECT_EQ(name.compare(0, below.size(), below), 0) << name << " changed";
        }
      EXPECT_GT(changed, 0);
      for (const auto& entry : preset.getStates()) {
        const std::string name = below + text(entry.key);
        ASSERT_TRUE(after.count(name)) << name;
        zan::CByteBuffer now;
        param(name.c_str())->save(now, nullptr, -1);
        EXPECT_TRUE(sameContent(Blob(now), Blob(entry.value))) << name;
      }
      zan::CString prefix;
      zan::CString title;
      zan::splitNamePrefix(preset.getName(), prefix, title);
      EXPECT_EQ(text(modeName->getString(0, 0)), text(title));
    }
  }
}

// A damaged stored list (cut, or claiming four billion banks) is reported
// once and leaves the embedded defaults held.
TEST_F(ProductPresetLists, DamagedStoredListKeepsTheDefaults)
{
  for (const PresetList& list : kPresetLists) {
    zan::CByteBuffer stored;
    storeOf(list)->readData(list.item, stored, zan::kAppDataListId, false);
    ASSERT_GT(stored.size(), 16u) << list.item;
    const std::vector<uint8_t> whole(stored.data(), stored.data() + stored.size());
    std::vector<uint8_t> huge = whole;
    const uint32_t count = 4000000000u;
    std::memcpy(huge.data(), &count, 4);
    const std::pair<const char*, std::vector<uint8_t>> damages[] = {
        {"cut", std::vector<uint8_t>(whole.begin(), whole.end() - 7)},
        {"huge count", huge},
    };
    for (const auto& [what, bytes] : damages) {
      SCOPED_TRACE(std::string(list.item) + ", " + what);
      zan::CPresetBankStore store;
      load(list, store);
      const std::vector<std::string> defaults = names(store);
      ASSERT_FALSE(defaults.empty());
      zan::CByteBuffer damaged;
      damaged.setSize(uint32_t(bytes.size()));
      std::memcpy(damaged.data(), bytes.data(), bytes.size());
      storeOf(list)->writeData(list.item, damaged, nullptr, zan::kAppDataListId);
      ConsoleCapture console;
      store.load(true);
      int reports = 0;
      for (const std::string& line : console.lines)
        reports += line.find(list.item) != std::string::npos;
      EXPECT_EQ(reports, 1);
      EXPECT_EQ(names(store), defaults);
      storeOf(list)->writeData(list.item, stored, nullptr, zan::kAppDataListId);
    }
  }
}

} // namespace
} // namespace zantest
