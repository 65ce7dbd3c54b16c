// Contact sheets: every set's images in slot order on the product palette's
// background, each layer in the palette colour its readers give that colour
// slot, at drawing scales 1 and 2; compared with committed goldens (the
// palette's colours pass through libm, so within the text view's limits).
// Turning ranges of many frames show every sixth; pictures wider or taller
// than 100 units are cut to their cell.

#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/LinearBitmap.h"
#include "Sources/Other/Raster/Renditions.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "tests/product/ImageSetsTestUtil.h"
#include "tests/ui/GoldenImage.h"
#include "tools/palette/PaletteSubtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zantest {
namespace {

// The palette colour of each colour slot as the set's readers give it.
struct SheetColours
{
  const char* set;
  const char* slots[5];
};

const SheetColours kSheetColours[] = {
    {"button", {"Button"}},
    {"buttonab", {"ButtonAB"}},
    {"checkbox", {"Checkbox"}},
    {"colorpicker", {"Panel"}},
    {"csurface", {"CSPoint"}},
    {"editbox", {"HintPanel"}},
    {"framedecor", {"Border"}},
    {"framex1", {"Panel"}},
    {"framex2", {"PanelBorder"}},
    {"groupcaption", {"TitleFrame"}},
    {"instancename", {"HintPanel"}},
    {"knob4", {"Knob", "PanelText", "Action", "PanelText", "SpotlightColor"}},
    {"knoblabels", {"KnobLabels"}},
    {"multichange", {"HintPanel"}},
    {"popup2", {"HintPanel"}},
    {"popup", {"HintPanel"}},
    {"ruler", {"RulerLabel"}},
    {"scroller", {"ScrollerBar"}},
    {"shadow", {"Shadow"}},
    {"shadowhard", {"Shadow"}},
    {"shadowknob", {"Shadow"}},
    {"statusbar", {"HintPanel"}},
    {"texture", {"PanelTexture"}},
    {"zandmer", {"PanelText"}},
};

const char kPaletteSubtree[] = "ImageSetSheetsPalette.xml";

class ImageSetSheets : public ImageSetsWorld, public ::testing::WithParamInterface<const char*>
{
protected:
  static void SetUpTestSuite()
  {
    std::vector<uint8_t> subtree;
    std::string error;
    ASSERT_TRUE(zanpalette::extractPalette(ZAN_USER_INTERFACE, subtree, error)) << error;
    sPalette = new zanpalette::CMemoryResource(kPaletteSubtree, subtree);
  }

  void SetUp() override
  {
    ImageSetsWorld::SetUp();
    zan::setupRenditionStates();
    zan::CObject* holder = add(root, "sheet-palette");
    ASSERT_EQ(firstLine(holder->loadXMLData(kPaletteSubtree, false)), "");
    palette = dynamic_cast<zan::CDynamicPalette*>(holder->findObject(".ui.palette"));
    ASSERT_NE(palette, nullptr);
  }

  void TearDown() override
  {
    zan::teardownRenditionStates();
    ImageSetsWorld::TearDown();
  }

  const zan::CColor* colour(const char* name)
  {
    const zan::CColor* c = palette->getColor(zan::CString(name), 0.0);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }

  // The slots a sheet shows: every filled slot, but only every sixth of a
  // range of more than 16.
  static std::vector<int32_t> shownSlots(const zan::CImageSet& s)
  {
    std::set<int32_t> hidden;
    for (const auto& range : s.getRanges())
      if (range.value.lastSlot - range.value.firstSlot >= 16)
        for (uint32_t n = range.value.firstSlot; n <= range.value.lastSlot; ++n)
          if ((n - range.value.firstSlot) % 6 != 0)
            hidden.insert(int32_t(n));
    std::vector<int32_t> slots;
    for (int32_t n = 0; n < s.getImageCount(); ++n)
      if (s.getImage(n) && !hidden.count(n))
        slots.push_back(n);
    return slots;
  }

  // The sheet of one set at drawing scale `scale`.
  void drawSheet(const char* name, double scale, zan::CLinearBitmap& sheet)
  {
    const SheetColours* colours = nullptr;
    for (const SheetColours& c : kSheetColours)
      if (std::string(c.set) == name)
        colours = &c;
    ASSERT_NE(colours, nullptr) << name;
    zan::CImageSet* s = set(name);
    ASSERT_NE(s, nullptr) << name;
    const std::vector<int32_t> slots = shownSlots(*s);
    ASSERT_FALSE(slots.empty());

    // Cells as large as the largest image shown, at most 100 units.
    const auto atScale = [scale](int32_t layerPixels) { return int32_t(std::lround(layerPixels * scale / 2.0)); };
    int32_t cellW = 1, cellH = 1;
    for (int32_t n : slots) {
      int32_t w = 0, h = 0;
      logicalSize(*s->getImage(n), w, h);
      cellW = std::max(cellW, std::min(atScale(w), atScale(200)));
      cellH = std::max(cellH, std::min(atScale(h), atScale(200)));
    }
    const int32_t gap = atScale(8);
    const int32_t columns = std::max(1, std::min(int32_t(slots.size()), atScale(1000) / (cellW + gap)));
    const int32_t rows = (int32_t(slots.size()) + columns - 1) / columns;
    ASSERT_EQ(sheet.resize(uint32_t(gap + columns * (cellW + gap)), uint32_t(gap + rows * (cellH + gap)), true),
              nullptr);
    const zan::CIntRect all{0, 0, int32_t(sheet.getWidth()), int32_t(sheet.getHeight())};
    sheet.fillRect(all, *colour("Background"), 255, 1.0);
    for (size_t i = 0; i < slots.size(); ++i) {
      const int32_t x = gap + int32_t(i) % columns * (cellW + gap);
      const int32_t y = gap + int32_t(i) / columns * (cellH + gap);
      const zan::CIntRect cell{x, y, cellW, cellH};
      zan::CImage* image = s->getImage(slots[i]);
      for (int32_t l = 0; l < image->layers.count(); ++l) {
        zan::CImageLayer& layer = image->layers[l];
        const zan::CImageLayer* rendition = layer.getRendition(scale);
        ASSERT_NE(rendition, nullptr) << name << " " << slots[i];
        const int32_t slot = std::max(0, std::min(4, int32_t(layer.colorSlot)));
        const char* colourName = colours->slots[slot] ? colours->slots[slot] : colours->slots[0];
        zan::CImageDrawInfo record{};
        zan::CLinearBitmap::prepareImageDraw(record, *rendition, *colour(colourName), false, 1.0);
        // Pictures drawn round their point sit with their frame in the cell.
        const int32_t dx = std::max(0, -atScale(layer.offsetX));
        const int32_t dy = std::max(0, -atScale(layer.offsetY));
        sheet.drawImage(record, x + dx, y + dy, cell);
      }
    }
  }

  static zanpalette::CMemoryResource* sPalette;
  zan::CDynamicPalette* palette = nullptr;
};

zanpalette::CMemoryResource* ImageSetSheets::sPalette = nullptr;

TEST_P(ImageSetSheets, MatchesItsGoldenAtScalesOneAndTwo)
{
  for (double scale : {1.0, 2.0}) {
    zan::CLinearBitmap sheet;
    drawSheet(GetParam(), scale, sheet);
    const std::string golden = std::string("imageset_") + GetParam() + (scale == 1.0 ? "_scale1" : "_scale2");
    EXPECT_TRUE(matchesGoldenWithin(golden, sheet.getPixels(), int32_t(sheet.getWidth()), int32_t(sheet.getHeight()),
                                    sheet.getStride()));
  }
}

INSTANTIATE_TEST_SUITE_P(EverySet, ImageSetSheets, ::testing::ValuesIn(kImageSetNames));

} // namespace
} // namespace zantest
