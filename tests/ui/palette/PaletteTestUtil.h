#pragma once
// The palette tests' world: the view world's "ui" (a bridge on the test
// thread, the window shared data, a root view "ui.main") with the fixture
// palette of resources/PaletteFixtures.xml loaded into it as "ui.palette".
// Blobs and caches are built here field by field, as outside bytes arrive.

#include "tests/ui/views/ViewTestUtil.h"

#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Core/Streams/ResourceReader.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Palette/ColorSwatch.h"
#include "Sources/UI/Palette/DynamicColor.h"
#include "Sources/UI/Palette/DynamicColorData.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Palette/Style.h"

#include <array>
#include <string>
#include <vector>

namespace zan {
extern const CResourceRow gPaletteFixtureResources[];
}

namespace palettetest {

using zantest::firstLine;
using zantest::text;

using Rgb = std::array<int, 3>;

inline Rgb shade(const zan::CColor* color, uint32_t index)
{
  const zan::CPixel p = color->getShade(index);
  return Rgb{p.r, p.g, p.b};
}

// One entry of a palette blob.
struct BlobEntry
{
  std::string name;
  double brightness = 0;
  double contrast = 0.5;
  double opacity = 1;
  int32_t tone = -1;
  int32_t tone2 = -1;
  int32_t tone3 = -1;
};

// A blob as the palette writes it; without the end the blob stops after
// the last entry.
inline std::vector<uint8_t> makeBlob(const std::vector<BlobEntry>& entries, uint32_t version = 1, bool withEnd = true)
{
  zan::CWriteSeqBuffer out;
  zan::CError::destroy(out.writeValue(version));
  for (const BlobEntry& e : entries) {
    zan::CError::destroy(out.writeString(e.name.c_str()));
    for (double v : {e.brightness, e.contrast, e.opacity})
      zan::CError::destroy(out.writeValue(v));
    for (int32_t v : {e.tone, e.tone2, e.tone3})
      zan::CError::destroy(out.writeValue(v));
  }
  if (withEnd)
    zan::CError::destroy(out.writeString(""));
  std::vector<uint8_t> bytes(out.getSize());
  out.copyTo(bytes.data());
  return bytes;
}

inline std::vector<uint8_t> bytesOf(zan::CByteBuffer& buffer)
{
  return std::vector<uint8_t>(buffer.data(), buffer.data() + buffer.size());
}

class PaletteWorld : public viewtest::ViewWorld
{
protected:
  static void SetUpTestSuite() { zan::registerResourceTable(zan::gPaletteFixtureResources); }

  void SetUp() override
  {
    ViewWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"core:object", &zan::CObject::createObject, &zan::CObject::initObjectClass},
        {"ui:color-swatch", &zan::CColorSwatch::createObject, &zan::CObject::initObjectClass},
        {"ui:dynamic-color", &zan::CDynamicColor::createObject, &zan::CDynamicColor::initObjectClass},
        {"ui:dynamic-palette", &zan::CDynamicPalette::createObject, &zan::CObject::initObjectClass},
        {"ui:style", &zan::CStyle::createObject, &zan::CStyle::initObjectClass},
        {"ui:value-list-manual", &zan::CValueList::createObject, &zan::CValueList::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    ASSERT_EQ(firstLine(ui->loadXMLData("PaletteFixtures.xml", false)), "");
    palette = dynamic_cast<zan::CDynamicPalette*>(root->findObject("ui.palette"));
    ASSERT_NE(palette, nullptr);
    console.lines.clear();
  }

  // The colour object at a path below the palette ("Panel.PanelDark").
  zan::CDynamicColor* color(const char* path)
  {
    return dynamic_cast<zan::CDynamicColor*>(root->findObject(std::string("ui.palette.").append(path).c_str()));
  }

  std::string apply(const std::vector<uint8_t>& blob)
  {
    return firstLine(palette->applyBlob(blob.data(), int32_t(blob.size())));
  }

  // Every colour reset to its default and computed.
  void applyDefaults() { ASSERT_EQ(apply(makeBlob({})), ""); }

  std::vector<uint8_t> blob()
  {
    zan::CByteBuffer b;
    palette->writeBlob(b);
    return bytesOf(b);
  }

  std::vector<uint8_t> cache()
  {
    zan::CByteBuffer b;
    palette->writeCacheData(b);
    return bytesOf(b);
  }

  Rgb shadeOf(const char* name, uint32_t index, double position = 0.0)
  {
    return shade(palette->getColor(name, position), index);
  }

  int notFoundLines()
  {
    int n = 0;
    for (const std::string& line : console.lines)
      n += line.find("Color not found") != std::string::npos;
    return n;
  }

  zan::CDynamicPalette* palette = nullptr;
};

} // namespace palettetest
