// The product's palette as the module embeds it: the object "ui.palette" of
// the compiled editor definition, loaded alone through the real loader, and
// the three application-data defaults zan_palettegen wrote from it.

#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Streams/ResourceReader.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Palette/DynamicColor.h"
#include "Sources/UI/Palette/DynamicColorData.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "tests/core/AppDataTestUtil.h"
#include "tests/core/ObjectTestUtil.h"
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

} // namespace
