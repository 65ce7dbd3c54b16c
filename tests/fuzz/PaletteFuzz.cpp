// Palette caches and palette blobs from outside (the local store, host
// state, colour-preset files) on the palette tests' fixture palette. The
// first byte chooses the reader: even, the cache reader; odd, the blob
// applier. A failed read changes nothing; a cache that reads writes back the
// same bytes; a blob that applies is written, applied and written again to
// equal bytes.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Streams/ResourceReader.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Palette/DynamicColor.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzObjectWorld.h"

#include <cstdint>
#include <vector>

namespace zan {
extern const CResourceRow gPaletteFixtureResources[];
}

namespace {

using zanfuzz::check;
using zanfuzz::ok;

bool setUp()
{
  zan::CObject::initObjectClass(&zan::CObjectClass::rootClass());
  static const zan::CCreatorEntry table[] = {
      {"core:object", &zan::CObject::createObject, &zan::CObject::initObjectClass},
      {"ui:dynamic-color", &zan::CDynamicColor::createObject, &zan::CDynamicColor::initObjectClass},
      {"ui:dynamic-palette", &zan::CDynamicPalette::createObject, &zan::CObject::initObjectClass},
      {"ui:value-list-manual", &zan::CValueList::createObject, &zan::CValueList::initObjectClass},
      {"", nullptr, nullptr}};
  zan::CError::destroy(zan::CCreatorRegistry::registerCreators(table));
  zan::registerResourceTable(zan::gPaletteFixtureResources);
  return true;
}

std::vector<uint8_t> bytesOf(const zan::CByteBuffer& buffer)
{
  return std::vector<uint8_t>(buffer.data(), buffer.data() + buffer.size());
}

std::vector<uint8_t> blobOf(zan::CDynamicPalette* palette)
{
  zan::CByteBuffer b;
  palette->writeBlob(b);
  return bytesOf(b);
}

std::vector<uint8_t> cacheOf(zan::CDynamicPalette* palette)
{
  zan::CByteBuffer b;
  palette->writeCacheData(b);
  return bytesOf(b);
}

bool apply(zan::CDynamicPalette* palette, const std::vector<uint8_t>& blob)
{
  return ok(palette->applyBlob(blob.data(), int32_t(blob.size())));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const bool ready = setUp();
  (void)ready;
  if (size < 1 || size > (1u << 20))
    return 0;
  zanfuzz::FuzzObjectWorld world;
  zan::CObject* ui = zanfuzz::makeChild(world.root, "content", "ui", {});
  check(ok(ui->loadXMLData("PaletteFixtures.xml", false)));
  auto* palette = dynamic_cast<zan::CDynamicPalette*>(world.root->findObject("ui.palette"));
  check(palette != nullptr);
  const uint8_t* bytes = data + 1;
  const int32_t count = int32_t(size - 1);

  if ((data[0] & 1) == 0) {
    const std::vector<uint8_t> before = cacheOf(palette);
    if (!ok(palette->readCacheData(bytes, count))) {
      check(cacheOf(palette) == before);
      return 0;
    }
    const std::vector<uint8_t> read = cacheOf(palette);
    check(ok(palette->readCacheData(read.data(), int32_t(read.size()))));
    check(cacheOf(palette) == read);
    for (const char* name : {"Panel", "Gradient", "Custom1_ActiveHover", "PanelCopyCopy"})
      check(palette->getColor(name, double(data[0]) / 64.0) != nullptr);
    return 0;
  }

  check(apply(palette, {1, 0, 0, 0, 0, 0, 0, 0}));
  const std::vector<uint8_t> before = blobOf(palette);
  if (!ok(palette->applyBlob(bytes, count))) {
    check(!palette->isApplying());
    check(blobOf(palette) == before);
    return 0;
  }
  check(!palette->isApplying());
  const std::vector<uint8_t> written = blobOf(palette);
  check(apply(palette, written));
  check(blobOf(palette) == written);
  return 0;
}
