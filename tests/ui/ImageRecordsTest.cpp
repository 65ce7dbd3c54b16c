// Layer-data, layer and image records: their stream forms, where the pixels
// lie after a read, the shade rule, and the layers refused before anything
// could draw or scale them.

#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Streams/FileReader.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Other/Raster/Image.h"
#include "tests/core/StreamTestUtil.h"
#include "tests/core/TempFolder.h"
#include "tests/ui/ImageTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>

using zan::CImage;
using zan::CImageLayer;
using zan::CImageLayerData;
using zan::CMemoryReader;
using zan::CMemoryReaderStatic;
using zantest::Bytes;
using zantest::LayerRecord;
using zantest::takeMessage;

namespace {

// What a layer-data record or an image writes.
template <class Record>
Bytes written(const Record& record)
{
  zan::CWriteSeqBuffer out;
  EXPECT_EQ(takeMessage(record.write(out)), "");
  Bytes bytes(out.getSize());
  out.copyTo(bytes.data());
  return bytes;
}

LayerRecord rawRecord()
{
  LayerRecord r;
  r.scale = 2.0;
  const int16_t geometry[8] = {3, 2, -20, 62, 122, -40, 10, -1};
  std::copy(geometry, geometry + 8, r.geometry);
  r.advance = 19.75;
  r.bytesPerPixel = 2;
  r.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  return r;
}

TEST(ImageLayerData, InPlaceFromStaticMemoryAndCopiedFromAFileBothRewriteTheRecord)
{
  const Bytes record = rawRecord().bytes();

  CImageLayerData inPlace;
  CMemoryReaderStatic memory(record.data(), int32_t(record.size()));
  ASSERT_EQ(takeMessage(inPlace.read(memory)), "");
  EXPECT_EQ(inPlace.inPlacePixels, record.data() + 39); // past the u32 count at 35
  EXPECT_EQ(inPlace.ownedPixels.size(), 0u);
  EXPECT_EQ(inPlace.pixelByteCount(), 12u);

  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string path = folder.path() + "/layer.bin";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(record.data()), std::streamsize(record.size()));
  zan::CFileReader file;
  ASSERT_EQ(takeMessage(file.open(path.c_str(), false)), "");
  CImageLayerData copied;
  ASSERT_EQ(takeMessage(copied.read(file)), "");
  EXPECT_EQ(copied.inPlacePixels, nullptr);
  EXPECT_EQ(zantest::bytesOf(copied.ownedPixels), rawRecord().pixels);

  for (const CImageLayerData* data : {&inPlace, &copied}) {
    EXPECT_EQ(data->scale, 2.0);
    EXPECT_EQ(data->inverseScale, 0.5);
    EXPECT_EQ(data->extraHeight, -40);
    EXPECT_EQ(data->shade, -1);
    EXPECT_EQ(data->advance, 19.75);
    EXPECT_EQ(Bytes(data->pixels(), data->pixels() + 12), rawRecord().pixels);
    EXPECT_EQ(written(*data), record);
  }

  // A plain memory reader has no memory to lend: the pixels are copied.
  CMemoryReader plain(record.data(), int32_t(record.size()));
  CImageLayerData viaPlain;
  ASSERT_EQ(takeMessage(viaPlain.read(plain)), "");
  EXPECT_EQ(viaPlain.inPlacePixels, nullptr);
  EXPECT_EQ(viaPlain.ownedPixels.size(), 12u);
}

TEST(ImageLayerData, EveryI16FieldIsSignExtendedAndWrittenAsItsLow16Bits)
{
  LayerRecord r;
  for (int16_t& g : r.geometry)
    g = int16_t(0xFFFF);
  r.geometry[0] = 0; // a raw layer of -1 x -1 would be refused
  r.geometry[1] = 0;
  r.bytesPerPixel = 4;
  const Bytes record = r.bytes();
  CImageLayerData data;
  CMemoryReader reader(record.data(), int32_t(record.size()));
  ASSERT_EQ(takeMessage(data.read(reader)), "");
  EXPECT_EQ(data.offsetX, -1);
  EXPECT_EQ(data.offsetY, -1);
  EXPECT_EQ(data.extraWidth, -1);
  EXPECT_EQ(data.extraHeight, -1);
  EXPECT_EQ(data.alignment, -1);
  EXPECT_EQ(data.shade, -1);
  EXPECT_EQ(written(data), record);

  data.offsetX = 0x12345; // written as its low 16 bits
  const Bytes again = written(data);
  EXPECT_EQ(again[12], 0x45);
  EXPECT_EQ(again[13], 0x23);
}

TEST(ImageLayerData, ClearRestoresTheDefaults)
{
  const Bytes record = rawRecord().bytes();
  CImageLayerData data;
  CMemoryReaderStatic reader(record.data(), int32_t(record.size()));
  ASSERT_EQ(takeMessage(data.read(reader)), "");
  data.ownedPixels.setSize(100);
  data.clear();
  EXPECT_EQ(data.scale, 1.0);
  EXPECT_EQ(data.inverseScale, 1.0);
  for (int32_t v : {data.width, data.height, data.offsetX, data.offsetY, data.extraWidth, data.extraHeight,
                    data.alignment})
    EXPECT_EQ(v, 0);
  EXPECT_EQ(data.shade, 128);
  EXPECT_EQ(data.advance, 0.0);
  EXPECT_EQ(data.bytesPerPixel, 1);
  EXPECT_EQ(data.encoded, 0);
  EXPECT_EQ(data.inPlacePixels, nullptr);
  EXPECT_EQ(data.ownedPixels.size(), 0u);
}

struct RefusedLayer
{
  const char* what;
  LayerRecord record;
  std::string message;
};

LayerRecord with(LayerRecord r, void (*change)(LayerRecord&))
{
  change(r);
  return r;
}

TEST(ImageLayerData, DamagedLayersAreRefusedAndDroppedOfTheirPixels)
{
  using zantest::encodeBlock;
  using zantest::opaque;
  using zantest::repeat;
  using zantest::transparent;
  // A 4 x 2 block of one-byte pixels whose second row is transparent.
  const Bytes good = encodeBlock({{transparent(1), repeat(3, {})}, {}});
  const LayerRecord encoded = zantest::encodedRecord(4, 2, 1, good);
  const RefusedLayer cases[] = {
      {"negative width", with(rawRecord(), [](LayerRecord& r) { r.geometry[0] = -3; }),
       "Image layer size -3 x 2 is negative."},
      {"negative height", with(rawRecord(), [](LayerRecord& r) { r.geometry[1] = -2; }),
       "Image layer size 3 x -2 is negative."},
      {"three bytes a pixel", with(rawRecord(), [](LayerRecord& r) { r.bytesPerPixel = 3; }),
       "Image layer pixels of 3 bytes are not 1, 2 or 4 bytes."},
      {"no bytes a pixel, encoded", with(encoded, [](LayerRecord& r) { r.bytesPerPixel = 0; }),
       "Image layer pixels of 0 bytes are not 1, 2 or 4 bytes."},
      {"scale 0", with(rawRecord(), [](LayerRecord& r) { r.scale = 0; }),
       "Image layer scale is not a finite positive number."},
      {"scale -1", with(rawRecord(), [](LayerRecord& r) { r.scale = -1; }),
       "Image layer scale is not a finite positive number."},
      {"scale NaN", with(rawRecord(), [](LayerRecord& r) { r.scale = std::numeric_limits<double>::quiet_NaN(); }),
       "Image layer scale is not a finite positive number."},
      {"scale infinite", with(rawRecord(), [](LayerRecord& r) { r.scale = std::numeric_limits<double>::infinity(); }),
       "Image layer scale is not a finite positive number."},
      // Renditions of such a layer would need far more than its own pixels:
      // a 300000-fold shrink asks for a weight table of 2 GiB.
      {"scale 300000", with(rawRecord(), [](LayerRecord& r) { r.scale = 300000; }),
       "Image layer scale lies outside 1/64 to 64."},
      {"scale 64.5", with(rawRecord(), [](LayerRecord& r) { r.scale = 64.5; }),
       "Image layer scale lies outside 1/64 to 64."},
      {"scale 1/65", with(rawRecord(), [](LayerRecord& r) { r.scale = 1.0 / 65; }),
       "Image layer scale lies outside 1/64 to 64."},
      {"scale 1e-300, encoded", with(encoded, [](LayerRecord& r) { r.scale = 1e-300; }),
       "Image layer scale lies outside 1/64 to 64."},
      {"raw one byte short", with(rawRecord(), [](LayerRecord& r) { r.pixels.pop_back(); }),
       "Image layer of 3 x 2 pixels of 2 bytes holds only 11 bytes."},
      {"30000 x 30000 raw in 10 bytes",
       with(rawRecord(),
            [](LayerRecord& r) {
              r.geometry[0] = r.geometry[1] = 30000;
              r.bytesPerPixel = 1;
              r.pixels.resize(10);
            }),
       "Image layer of 30000 x 30000 pixels of 1 bytes holds only 10 bytes."},
      {"row table past the block", with(encoded, [](LayerRecord& r) { r.geometry[1] = 3; }),
       "Run-length block of " + std::to_string(good.size()) + " bytes cannot hold 3 rows."},
      {"no block", with(encoded, [](LayerRecord& r) { r.pixels = Bytes(); }),
       "Run-length block of 0 bytes cannot hold 2 rows."},
  };
  for (const RefusedLayer& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes record = c.record.bytes();
    CImageLayerData data;
    CMemoryReaderStatic reader(record.data(), int32_t(record.size()));
    EXPECT_EQ(takeMessage(data.read(reader)), c.message);
    EXPECT_EQ(data.pixels(), data.ownedPixels.data());
    EXPECT_EQ(data.pixelByteCount(), 0u);
    EXPECT_EQ(data.width, 0);
  }
  for (double scale : {1.0 / 64, 64.0}) {
    SCOPED_TRACE(scale);
    LayerRecord at = rawRecord();
    at.scale = scale;
    const Bytes bytes = at.bytes();
    CImageLayerData data;
    CMemoryReaderStatic reader(bytes.data(), int32_t(bytes.size()));
    EXPECT_EQ(takeMessage(data.read(reader)), "");
    EXPECT_EQ(data.scale, scale);
  }

  Bytes pastEnd = good;
  pastEnd[6] = uint8_t(good.size()); // row 1 starts at the block's end
  Bytes negative = good;
  negative[6] = 1;
  negative[9] = 0x80; // row 1 at 0x80000001, a negative offset
  Bytes cutHeader = encodeBlock({{transparent(4)}, {}});
  cutHeader.back() |= 4; // a two-byte header whose second byte is missing
  struct BadBlock
  {
    const char* what;
    Bytes block;
    int32_t bytesPerPixel;
    int32_t row;
  };
  const BadBlock blocks[] = {
      {"row starting at the block's end", pastEnd, 1, 1},
      {"negative row offset", negative, 1, 1},
      {"row one pixel short", encodeBlock({{transparent(1), repeat(2, {})}, {}}), 1, 0},
      {"row one pixel long", encodeBlock({{}, {transparent(1), repeat(4, {})}}), 1, 1},
      {"two-byte header cut at the end", cutHeader, 1, 0},
      {"opaque payload past the end", encodeBlock({{transparent(1), opaque(3, {7, 7})}, {}}), 2, 0},
      {"repeated pixel past the end", encodeBlock({{repeat(4, {1, 2, 3})}, {}}), 4, 0},
      {"alpha payload past the end", encodeBlock({{zantest::alpha(4, {1, 2, 3, 4, 5, 6, 7})}, {}}), 2, 0},
  };
  for (const BadBlock& b : blocks) {
    SCOPED_TRACE(b.what);
    const Bytes record = zantest::encodedRecord(4, 2, b.bytesPerPixel, b.block).bytes();
    CImageLayerData data;
    CMemoryReader reader(record.data(), int32_t(record.size()));
    EXPECT_EQ(takeMessage(data.read(reader)), "Run-length row " + std::to_string(b.row) +
                                                   " does not lie within its block or does not cover the width 4.");
  }
  const Bytes record = encoded.bytes();
  CImageLayerData data;
  CMemoryReader reader(record.data(), int32_t(record.size()));
  EXPECT_EQ(takeMessage(data.read(reader)), "");
}

TEST(ImageLayerData, ShadeRule)
{
  auto pixels32 = [](int32_t w, int32_t h) {
    Bytes raw(size_t(w) * size_t(h) * 4, 0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        raw[(size_t(y) * size_t(w) + size_t(x)) * 4] = uint8_t(x * 10 + y); // byte 0
    return raw;
  };
  struct ShadeCase
  {
    int32_t width;
    int32_t height;
    int32_t bits;
    int32_t shade;
  };
  // 3 x 3: (11 + 21 + 12 + 22) / 4 = 16.5 -> 17. 20 x 20: columns and rows 1
  // to 6, mean 10 x 3.5 + 3.5 = 38.5 -> 39.
  const ShadeCase cases[] = {
      {1, 40, 32, 255}, {40, 1, 32, 255}, {3, 3, 32, 17}, {20, 20, 32, 39}, {2, 2, 32, 11},
  };
  for (const ShadeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    EXPECT_EQ(CImageLayerData::deriveShade(pixels32(c.width, c.height).data(), c.width, c.height, c.bits), c.shade);
  }
  const uint8_t twoByte[] = {77, 200, 9, 9};
  EXPECT_EQ(CImageLayerData::deriveShade(twoByte, 2, 1, 16), 77);
  EXPECT_EQ(CImageLayerData::deriveShade(twoByte, 1, 1, 8), 77);
  EXPECT_EQ(CImageLayerData::deriveShade(nullptr, 0, 5, 16), 255);
}

TEST(ImageLayer, SetDataStoresGeometryAndAShadeAndLeavesThePixels)
{
  CImageLayer layer;
  layer.ownedPixels.setSize(3);
  const Bytes raw(20 * 20 * 4, 40);
  EXPECT_EQ(layer.setData(2, 20, 20, -4, -26, 1, 2, 8, 4, -1, raw.data(), 32, 2.0, 19.75), 40);
  EXPECT_EQ(layer.colorSlot, 2);
  EXPECT_EQ(layer.shade, 40);
  EXPECT_EQ(layer.inverseScale, 0.5);
  EXPECT_EQ(layer.offsetY, -26);
  EXPECT_EQ(layer.alignment, 8);
  EXPECT_EQ(layer.bytesPerPixel, 4);
  EXPECT_EQ(layer.advance, 19.75);
  EXPECT_EQ(layer.encoded, 0);
  EXPECT_EQ(layer.ownedPixels.size(), 3u);
  EXPECT_EQ(layer.setData(0, 20, 20, 0, 0, 0, 0, 0, 4, 7, nullptr, 32, 1.0, 0), 7); // a given shade wins
}

TEST(Image, LayerCountsBelowOneGiveAnEmptyImageAfterTwoBytes)
{
  for (int16_t count : {int16_t(0), int16_t(-5)}) {
    SCOPED_TRACE(count);
    Bytes bytes;
    zantest::put(bytes, count);
    zantest::put(bytes, uint32_t(0xDEADBEEF));
    CImage image;
    image.layers.addNew();
    CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
    ASSERT_EQ(takeMessage(image.read(reader)), "");
    EXPECT_EQ(image.layers.count(), 0);
    uint64_t position = 0;
    ASSERT_EQ(takeMessage(reader.getPosition(position)), "");
    EXPECT_EQ(position, 2u);
  }
}

TEST(Image, LayersRoundTripAndAFailedReadKeepsWhatItRead)
{
  LayerRecord second = rawRecord();
  second.geometry[7] = 200;
  const Bytes bytes = zantest::imageRecord({{int16_t(1), rawRecord()}, {int16_t(-2), second}});
  CImage image;
  CMemoryReaderStatic reader(bytes.data(), int32_t(bytes.size()));
  ASSERT_EQ(takeMessage(image.read(reader)), "");
  ASSERT_EQ(image.layers.count(), 2);
  EXPECT_EQ(image.layers[0].colorSlot, 1);
  EXPECT_EQ(image.layers[1].colorSlot, -2);
  EXPECT_EQ(image.layers[1].shade, 200);
  EXPECT_EQ(written(image), bytes);

  const uint64_t liveBefore = zan::CMemPool::countLiveBlocks();
  {
    // Cut inside the second layer's pixels.
    const Bytes cut(bytes.begin(), bytes.end() - 3);
    CImage partial;
    CMemoryReader short_(cut.data(), int32_t(cut.size()));
    const std::vector<std::string> lines = zantest::takeLines(partial.read(short_));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Buffer length 12 beyond the 9 bytes left.");
    EXPECT_NE(lines.back().find("Image.cpp"), std::string::npos);
    EXPECT_EQ(partial.layers.count(), 2); // the failing one too, destroyable
  }
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), liveBefore);
}

} // namespace
