// The product's palette as the module embeds it: the object "ui.palette" of
// the compiled editor definition, loaded alone through the real loader, and
// the application-data defaults zan_palettegen wrote from it, the colour
// schemes included.

#include "Sources/Audio/Params/AudioParamStorage.h"
#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Streams/ResourceReader.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Palette/DynamicColor.h"
#include "Sources/UI/Palette/DynamicColorData.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Presets/PresetFiles.h"
#include "tests/core/AppDataTestUtil.h"
#include "tests/core/ObjectTestUtil.h"
#include "tools/palette/ColorSchemes.h"
#include "tools/palette/PaletteSubtree.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zan {
extern const CResourceRow gProductPaletteResources[];
}

namespace {

using zantest::firstLine;
using zantest::text;

const char kSubtree[] = "ProductPalette.xml";

class ProductPaletteTest : public zantest::ObjectWorld
{
protected:
  static void SetUpTestSuite()
  {
    std::vector<uint8_t> subtree;
    std::string error;
    ASSERT_TRUE(zanpalette::extractPalette(ZAN_USER_INTERFACE, subtree, error)) << error;
    sResource = new zanpalette::CMemoryResource(kSubtree, subtree);
    // After the stores' test defaults, whose "uicolor-name" ours replaces.
    zantest::registerTestDefaults();
    zan::registerResourceTable(zan::gProductPaletteResources);
  }

  void SetUp() override
  {
    ObjectWorld::SetUp();
    zanpalette::registerPaletteTypes();
  }

  // The palette loaded below a new holder; its init reads the local store's
  // cache when there is a store.
  zan::CDynamicPalette* load(const char* holderName)
  {
    zan::CObject* holder = add(root, holderName);
    EXPECT_EQ(firstLine(holder->loadXMLData(kSubtree, false)), "");
    return dynamic_cast<zan::CDynamicPalette*>(holder->findObject(".ui.palette"));
  }

  static std::vector<uint8_t> emptyBlob() { return {1, 0, 0, 0, 0, 0, 0, 0}; }

  static std::string apply(zan::CDynamicPalette* palette, const std::vector<uint8_t>& blob)
  {
    return firstLine(palette->applyBlob(blob.data(), int32_t(blob.size())));
  }

  // Every colour data record's shade bytes, in name order.
  static std::vector<uint8_t> ramps(zan::CDynamicPalette* palette)
  {
    zan::CByteBuffer cache;
    palette->writeCacheData(cache);
    return std::vector<uint8_t>(cache.data(), cache.data() + cache.size());
  }

  static void count(zan::CObject* object, int& colours, int& copies)
  {
    for (zan::CObject* child : object->children) {
      if (auto* color = dynamic_cast<zan::CDynamicColor*>(child)) {
        ++colours;
        copies += color->isCopy();
      }
      count(child, colours, copies);
    }
  }

  int notFound()
  {
    int n = 0;
    for (const std::string& line : console.lines)
      n += line.find("Color not found") != std::string::npos;
    return n;
  }

  static zanpalette::CMemoryResource* sResource;
};

zanpalette::CMemoryResource* ProductPaletteTest::sResource = nullptr;

TEST_F(ProductPaletteTest, ColoursHeadingsAndList)
{
  zan::CDynamicPalette* palette = load("a");
  ASSERT_NE(palette, nullptr);
  int colours = 0;
  int copies = 0;
  count(palette, colours, copies);
  EXPECT_EQ(colours, 270);
  EXPECT_EQ(copies, 115);
  EXPECT_EQ(palette->colorDataCount(), 155u);
  EXPECT_EQ(palette->colorNameCount(), 252u);
  int headings = 0;
  for (zan::CObject* child : palette->children)
    headings += text(child->tag) == "core:object" && !child->getAttrString("title").isEmpty();
  EXPECT_EQ(headings, 9);

  auto* list = dynamic_cast<zan::CValueList*>(palette->findObject(".color-list"));
  ASSERT_NE(list, nullptr);
  ASSERT_GE(list->items.count(), 2);
  EXPECT_EQ(text(list->items[0]),
            "[N/A][IMG=is.button#Color:Invisible] [B]Base colors[/B][IMG=is.button#IconCMD:Invisible]");
  EXPECT_EQ(text(list->items[1]), "[IMG=is.button#Color:Border] Window border;Border");
  EXPECT_EQ(list->items.count(), 90 + 9);

  // PanelText's Custom*Text names are taken by ActionText's copies.
  EXPECT_EQ(palette->findColor("Custom1Text"), palette->findColor("ActionText"));
  EXPECT_EQ(notFound(), 0);
}

TEST_F(ProductPaletteTest, TheEmbeddedBlobGivesTheDefinitionsRamps)
{
  zan::CDynamicPalette* computed = load("computed");
  ASSERT_NE(computed, nullptr);
  ASSERT_EQ(apply(computed, emptyBlob()), "");
  zan::CByteBuffer written;
  computed->writeBlob(written);

  zantest::AppDataWorld store;
  zan::CByteBuffer embedded;
  zan::gAppDataLocal->readData("uicolor-palette", embedded, zan::kAppDataRawId, false);
  ASSERT_GT(embedded.size(), 0u);
  EXPECT_EQ(std::vector<uint8_t>(embedded.data(), embedded.data() + embedded.size()),
            std::vector<uint8_t>(written.data(), written.data() + written.size()));
  uint32_t entries = 0;
  for (uint32_t at = 4; at + 4 <= embedded.size();) {
    uint32_t length = 0;
    std::memcpy(&length, embedded.data() + at, 4);
    if (length == 0)
      break;
    ++entries;
    at += 4 + length + 36;
  }
  EXPECT_EQ(entries, 180u);
  zan::CString name;
  zan::gAppDataLocal->getString(name, "uicolor-name", "none");
  EXPECT_EQ(text(name), "Default");
}

TEST_F(ProductPaletteTest, AStartWithTheEmbeddedCacheComputesNoRamp)
{
  zan::CDynamicPalette* computed = load("computed");
  ASSERT_NE(computed, nullptr);
  ASSERT_EQ(apply(computed, emptyBlob()), "");
  const std::vector<uint8_t> expected = ramps(computed);

  zantest::AppDataWorld store;
  zan::CDynamicPalette* started = load("started");
  ASSERT_NE(started, nullptr);
  // Before the blob arrives the views already paint with the cached ramps.
  EXPECT_EQ(ramps(started), expected);
  zan::CByteBuffer blob;
  zan::gAppDataLocal->readData("uicolor-palette", blob, zan::kAppDataRawId, false);
  ASSERT_EQ(firstLine(started->applyBlob(blob.data(), int32_t(blob.size()))), "");
  EXPECT_FALSE(started->isCacheDirty());
  for (const char* name : {"Border", "Panel", "Custom1_Active", "Custom1_ActiveHover", "FlatPanels", "CustomSpec16"})
    EXPECT_EQ(started->getColor(name, 0.0)->getChangeCount(), 0u) << name;
  EXPECT_EQ(ramps(started), expected);
  EXPECT_EQ(notFound(), 0);
  zan::CObject::destroyObject(root->findObject("started"));
}

// The palette blob a colour scheme's preset holds (the raw item of its
// "palette" state blob); empty when it does not read.
std::vector<uint8_t> schemePalette(const zan::CAudioPreset& preset)
{
  const zan::CAudioPreset::CEntry* entry = preset.findEntry("palette");
  if (!entry)
    return {};
  zan::CMemoryReader reader(entry->value.data(), int32_t(entry->value.size()));
  zan::CString name;
  zan::CAudioParamStorage storage;
  zan::CAudioParamLayout layout;
  layout.dataType = zan::kParamRaw;
  storage.setLayout(layout);
  if (!firstLine(reader.readString(name)).empty() || !firstLine(storage.load(reader)).empty() ||
      storage.getElementCount(0) != 1)
    return {};
  const zan::CByteBuffer& raw = storage.getItems().getRaw(uint32_t(storage.getGroupValues(0)[0]));
  return std::vector<uint8_t>(raw.data(), raw.data() + raw.size());
}

// Every scheme applies to the product palette without a report and is what
// the palette writes back; a scheme moves tones and leaves brightness,
// contrast and opacity as the palette has them.
TEST_F(ProductPaletteTest, EveryColourSchemeAppliesAndMovesOnlyTones)
{
  zantest::AppDataWorld store;
  zan::CByteBuffer item;
  zan::gAppDataGlobal->readData("uicolor-presets", item, zan::kAppDataListId, false);
  zan::CMemoryReader reader(item.data(), int32_t(item.size()));
  zan::CPresetFiles::CBankArray banks;
  ASSERT_EQ(firstLine(zan::CPresetFiles::loadBanks(reader, banks)), "");
  ASSERT_EQ(banks.count(), 1);
  const zan::CAudioPresetBank& bank = banks[0];
  ASSERT_GE(bank.getPresetCount(), 2);

  zan::CDynamicPalette* palette = load("schemes");
  ASSERT_NE(palette, nullptr);
  ASSERT_EQ(apply(palette, emptyBlob()), "");
  const char* const probes[] = {"Border", "Background", "Panel"};
  auto settings = [&](const char* colour, const char* attribute) {
    return text(palette->findColor(colour)->getAttrString(attribute));
  };
  std::vector<std::string> defaults;
  for (const char* colour : probes)
    for (const char* attribute : {"tone", "brightness", "contrast", "opacity"})
      defaults.push_back(settings(colour, attribute));

  for (int32_t p = 0; p < bank.getPresetCount(); ++p) {
    SCOPED_TRACE(text(bank.getPreset(p).getName()));
    const std::vector<uint8_t> blob = schemePalette(bank.getPreset(p));
    ASSERT_FALSE(blob.empty());
    ASSERT_EQ(apply(palette, blob), "");
    zan::CByteBuffer written;
    palette->writeBlob(written);
    EXPECT_EQ(std::vector<uint8_t>(written.data(), written.data() + written.size()), blob);
    size_t at = 0;
    int tonesMoved = 0;
    for (const char* colour : probes)
      for (const char* attribute : {"tone", "brightness", "contrast", "opacity"}) {
        const bool same = settings(colour, attribute) == defaults[at++];
        if (std::string(attribute) == "tone")
          tonesMoved += !same;
        else
          EXPECT_TRUE(same) << colour << " " << attribute;
      }
    EXPECT_EQ(tonesMoved > 0, p > 0);
  }
  EXPECT_EQ(notFound(), 0);
  // Gone before its store: its detach writes the cache.
  zan::CObject::destroyObject(root->findObject("schemes"));
}

TEST(ColorSchemeTone, Steps)
{
  using zanpalette::ColorScheme;
  auto scheme = [](double hue, double saturation, bool invert, double lightness) {
    ColorScheme s;
    s.hue = hue;
    s.saturation = saturation;
    s.invertLightness = invert;
    s.lightness = lightness;
    return s;
  };
  struct Row
  {
    ColorScheme scheme;
    int32_t tone, expected;
  };
  const Row rows[] = {
      {scheme(120, 1, false, 1), 0xff0000, 0x00ff00},
      {scheme(-120, 1, false, 1), 0xff0000, 0x0000ff},
      {scheme(360, 1, false, 1), 0x3f3e2b, 0x3f3e2b},
      {scheme(0, 0, false, 1), 0xff0000, 0x808080},
      {scheme(0, 1, true, 1), 0xffffff, 0x000000},
      {scheme(0, 1, true, 1), 0x000000, 0xffffff},
      {scheme(0, 1, false, 0.5), 0xffffff, 0x808080},
      {scheme(0, 4, false, 4), 0x808080, 0xffffff},
      {scheme(90, 0.5, true, 0.9), -1, -1},
  };
  for (const Row& r : rows)
    EXPECT_EQ(zanpalette::schemeTone(r.scheme, r.tone), r.expected) << std::hex << r.tone;
  // Without steps every tone comes back as it was: "Default" is the palette.
  const ColorScheme none;
  for (int32_t tone = 0; tone < 0x1000000; tone += 0x0f0d0b)
    EXPECT_EQ(zanpalette::schemeTone(none, tone), tone) << std::hex << tone;
}

} // namespace
