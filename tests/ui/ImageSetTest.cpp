// Image sets and fonts as data sets: slots and ranges, the body kept with the
// pixels inside it, versions, and the damaged sets refused before they could
// allocate or be drawn.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Other/Raster/Font.h"
#include "Sources/Other/Raster/ImageSet.h"
#include "tests/core/ConsoleCapture.h"
#include "tests/core/StreamTestUtil.h"
#include "tests/core/TempFolder.h"
#include "tests/ui/ImageTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

using zan::CByteBuffer;
using zan::CFont;
using zan::CImage;
using zan::CImageSet;
using zan::CString;
using zantest::Bytes;
using zantest::put;
using zantest::takeLines;
using zantest::takeMessage;

namespace {

// An image of one encoded one-byte layer, its pixels a repeat of `width`.
CImage* newImage(int32_t width, int16_t colorSlot = 0)
{
  CImage* image = new CImage;
  zan::CImageLayer* layer = image->layers.addNew();
  zantest::setEncoded(*layer, width, 1, 1, zantest::encodeBlock({{zantest::repeat(width, {})}}));
  layer->colorSlot = colorSlot;
  return image;
}

Bytes saved(CImageSet& set)
{
  CByteBuffer buffer;
  EXPECT_EQ(takeMessage(set.saveToBuffer(buffer)), "");
  return zantest::bytesOf(buffer);
}

// The stream form around a body: version 1 and the SQZR block.
Bytes setOfBody(const Bytes& body)
{
  zan::CWriteSeqBuffer out;
  EXPECT_EQ(takeMessage(out.writeValue(uint32_t(1))), "");
  EXPECT_EQ(takeMessage(out.writeCompressedDataSQZR(zantest::bufferOf(body), 0)), "");
  Bytes bytes(out.getSize());
  out.copyTo(bytes.data());
  return bytes;
}

// The body of a set's stream form, decompressed.
Bytes bodyOf(const Bytes& stream)
{
  zan::CMemoryReader reader(stream.data() + 4, int32_t(stream.size() - 4));
  CByteBuffer body;
  EXPECT_EQ(takeMessage(reader.readCompressedDataSQZR(body, 0)), "");
  return zantest::bytesOf(body);
}

uint32_t u32At(const Bytes& bytes, size_t at)
{
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, sizeof(v));
  return v;
}

std::string read(CImageSet& set, const Bytes& bytes)
{
  return takeMessage(set.loadFromMemory(zantest::bufferOf(bytes)));
}

TEST(ImageSet, SlotsGrowWithNullsAndOnlyFilledSlotsAreWritten)
{
  CImageSet set;
  for (uint32_t slot : {7u, 0u, 1u})
    ASSERT_EQ(takeMessage(set.setImage(slot, newImage(int32_t(slot) + 1))), "");
  EXPECT_EQ(set.getImageCount(), 8);
  for (int32_t slot = 2; slot <= 6; ++slot)
    EXPECT_EQ(set.getImage(slot), nullptr) << slot;
  EXPECT_EQ(set.getImage(8), nullptr);
  EXPECT_EQ(set.getImage(-1), nullptr);

  const Bytes stream = saved(set);
  EXPECT_EQ(u32At(stream, 0), 1u);
  const Bytes body = bodyOf(stream);
  EXPECT_EQ(u32At(body, 0), 0u); // no ranges
  EXPECT_EQ(u32At(body, 4), 3u); // three images
  EXPECT_EQ(u32At(body, 8), 0u); // slot 0 first

  CImageSet again;
  ASSERT_EQ(read(again, stream), "");
  EXPECT_EQ(again.getImageCount(), 8);
  ASSERT_NE(again.getImage(7), nullptr);
  EXPECT_EQ(again.getImage(7)->layers[0].width, 8);
  EXPECT_EQ(again.getImage(3), nullptr);
  EXPECT_EQ(saved(again), stream);
}

TEST(ImageSet, AnOccupiedSlotGivesUpItsImageAndAReadReplacesEverything)
{
  const uint64_t before = zan::CMemPool::countLiveBlocks();
  {
    CImageSet set;
    ASSERT_EQ(takeMessage(set.setImage(2, newImage(3))), "");
    const uint64_t withOne = zan::CMemPool::countLiveBlocks();
    ASSERT_EQ(takeMessage(set.setImage(2, newImage(5))), "");
    EXPECT_EQ(zan::CMemPool::countLiveBlocks(), withOne);
    EXPECT_EQ(set.getImage(2)->layers[0].width, 5);
    set.insertRange("old");
    const Bytes stream = saved(set);

    CImageSet other;
    ASSERT_EQ(takeMessage(other.setImage(9, newImage(1))), "");
    other.insertRange("gone");
    ASSERT_EQ(read(other, stream), "");
    EXPECT_EQ(other.getImageCount(), 3);
    EXPECT_EQ(other.getRanges().count(), 1u);
    EXPECT_NE(other.getRanges().find("old"), nullptr);
  }
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), before);
}

TEST(ImageSet, RangesAreWrittenInNameOrderAndTheLastReadingOfANameWins)
{
  Bytes body;
  put(body, uint32_t(3));
  for (const auto& range : std::vector<std::tuple<std::string, uint32_t, uint32_t>>{
           {"b", 11, 18}, {"a", 1, 8}, {"b", 32, 32}}) {
    put(body, uint32_t(std::get<0>(range).size()));
    body.insert(body.end(), std::get<0>(range).begin(), std::get<0>(range).end());
    put(body, std::get<1>(range));
    put(body, std::get<2>(range));
  }
  put(body, uint32_t(0));
  CImageSet set;
  ASSERT_EQ(read(set, setOfBody(body)), "");
  EXPECT_EQ(set.findRange("a"), 1);
  EXPECT_EQ(set.findRange("b"), 32);
  EXPECT_EQ(set.getRanges().find("b")->value.lastSlot, 32u);

  const Bytes written = bodyOf(saved(set));
  EXPECT_EQ(u32At(written, 0), 2u);
  EXPECT_EQ(u32At(written, 4), 1u);
  EXPECT_EQ(written[8], 'a');
  EXPECT_EQ(u32At(written, 9), 1u);
  EXPECT_EQ(u32At(written, 13), 8u);
  EXPECT_EQ(written[21], 'b');

  zan::CImageRange& made = set.insertRange("");
  EXPECT_EQ(made.firstSlot, 0u);
  EXPECT_EQ(made.lastSlot, 0xFFFFFFFFu);
  made.firstSlot = 5;
  EXPECT_EQ(set.insertRange("").firstSlot, 5u);
}

TEST(ImageSet, FindRangeNamesWhatItMisses)
{
  CImageSet set;
  set.insertRange("Pushed").firstSlot = 11;
  ConsoleCapture console;
  EXPECT_EQ(set.findRange("Pushed"), 11);
  EXPECT_EQ(set.findRange("pushed"), 0);
  EXPECT_EQ(set.findRange(""), 0); // silently
  EXPECT_EQ(set.findRange("Arrow", "ui.knob"), 0);
  set.insertRange("").firstSlot = 1;
  EXPECT_EQ(set.findRange(""), 1);
  EXPECT_EQ(console.texts(), (std::vector<std::string>{"Range not found <pushed>", "Range not found <Arrow> // ui.knob"}));
}

TEST(ImageSet, LayerPixelsLieInTheBodyWhereverTheSetWasReadFrom)
{
  CImageSet source;
  ASSERT_EQ(takeMessage(source.setImage(0, newImage(4))), "");
  ASSERT_EQ(takeMessage(source.setImage(1, newImage(70))), "");
  const Bytes stream = saved(source);

  zantest::TempFolder folder;
  const std::string path = folder.path() + "/set.is";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
  CImageSet fromFile;
  ASSERT_EQ(takeMessage(fromFile.load(path.c_str())), "");
  CImageSet fromMemory;
  ASSERT_EQ(read(fromMemory, stream), "");
  for (CImageSet* set : {&fromFile, &fromMemory}) {
    const CByteBuffer& body = set->getBody();
    for (int32_t slot = 0; slot < 2; ++slot) {
      const zan::CImageLayer& layer = set->getImage(slot)->layers[0];
      EXPECT_EQ(layer.ownedPixels.size(), 0u);
      ASSERT_NE(layer.inPlacePixels, nullptr);
      EXPECT_GE(layer.inPlacePixels, body.data());
      EXPECT_LE(layer.inPlacePixels + layer.pixelByteCount(), body.data() + body.size());
    }
  }
}

TEST(ImageSet, OtherVersionsReadAsNothing)
{
  Bytes version2;
  put(version2, uint32_t(2));
  put(version2, uint32_t(0xDEADBEEF)); // never looked at
  CImageSet set;
  ASSERT_EQ(takeMessage(set.setImage(0, newImage(1))), "");
  EXPECT_EQ(read(set, version2), "");
  EXPECT_EQ(set.getImageCount(), 0);

  CFont font;
  EXPECT_EQ(read(font, version2), "");
  EXPECT_EQ(font.getImageCount(), 0);
  EXPECT_EQ(font.ascent, 0.0);
  EXPECT_EQ(font.descent, 0.0);
  EXPECT_EQ(font.thirdMetric, 0.0);
  EXPECT_EQ(font.fontHeight, 0.0);
  EXPECT_EQ(font.getTypeTag(), 0x746E6F66u);
  EXPECT_EQ(set.getTypeTag(), 0x73676D69u);
}

TEST(Font, MetricsFollowTheSetAndRoundTrip)
{
  CFont font;
  ASSERT_EQ(takeMessage(font.setImage(164, newImage(9))), "");
  font.insertRange("").firstSlot = 32;
  font.ascent = 14.5;
  font.descent = 3.25;
  font.thirdMetric = 3.0;
  font.fontHeight = 10.5;
  const Bytes stream = saved(font);
  EXPECT_EQ(u32At(stream, 0), 1u);
  EXPECT_EQ(u32At(stream, 4), 1u);
  double metrics[4];
  std::memcpy(metrics, stream.data() + stream.size() - 32, 32);
  EXPECT_EQ(metrics[0], 14.5);
  EXPECT_EQ(metrics[3], 10.5);

  CFont again;
  ASSERT_EQ(read(again, stream), "");
  EXPECT_EQ(again.descent, 3.25);
  EXPECT_EQ(again.thirdMetric, 3.0);
  EXPECT_EQ(again.getImage(164)->layers[0].width, 9);
  EXPECT_EQ(saved(again), stream);

  // Without its metrics the font fails, with the reader's place.
  const std::vector<std::string> lines = takeLines(again.loadFromMemory(zantest::bufferOf(Bytes(stream.begin(), stream.end() - 8))));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_NE(lines[lines.size() - 2].find("Sources/Other/Raster/Font.cpp( "), std::string::npos) << lines[lines.size() - 2];
}

TEST(ImageSet, DamagedBodiesFailWithAReportAndNoLargeAllocation)
{
  CImageSet set;
  const uint64_t before = zan::CMemPool::countLiveBlocks();
  const std::vector<std::string> lines = takeLines(set.setImage(4000000000u, newImage(2)));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Image slot 4000000000 is above 65535.");
  EXPECT_NE(lines.back().find("ImageSet.cpp"), std::string::npos);
  EXPECT_EQ(set.getImageCount(), 0);
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), before); // the image went too
  ASSERT_EQ(takeMessage(set.setImage(65535, newImage(2))), "");
  EXPECT_EQ(set.getImageCount(), 65536);

  // A body: one range, a good image in slot 3, then a second one in a slot
  // beyond the limit.
  CImage* six = newImage(6);
  zan::CWriteSeqBuffer image;
  ASSERT_EQ(takeMessage(six->write(image)), "");
  delete six;
  Bytes imageBytes(image.getSize());
  image.copyTo(imageBytes.data());
  Bytes body;
  put(body, uint32_t(1));
  put(body, uint32_t(1));
  body.push_back('x');
  put(body, uint32_t(3));
  put(body, uint32_t(3));
  put(body, uint32_t(2));
  put(body, uint32_t(3));
  zantest::putBytes(body, imageBytes);
  put(body, uint32_t(4000000000u));
  zantest::putBytes(body, imageBytes);
  // A failed read changes nothing: the good image and the range are dropped.
  const Bytes kept = saved(set);
  EXPECT_EQ(read(set, setOfBody(body)), "Image slot 4000000000 is above 65535.");
  EXPECT_EQ(set.getImageCount(), 65536);
  EXPECT_EQ(set.getImage(3), nullptr);
  EXPECT_EQ(set.getRanges().count(), 0u);
  EXPECT_EQ(saved(set), kept);

  // A 30000 x 30000 raw layer that holds 10 bytes.
  zantest::LayerRecord huge;
  huge.geometry[0] = huge.geometry[1] = 30000;
  huge.pixels.assign(10, 1);
  Bytes hugeBody;
  put(hugeBody, uint32_t(0));
  put(hugeBody, uint32_t(1));
  put(hugeBody, uint32_t(0));
  zantest::putBytes(hugeBody, zantest::imageRecord({{int16_t(0), huge}}));
  const uint64_t beforeHuge = zan::CMemPool::countLiveBlocks();
  const std::vector<std::string> hugeLines = takeLines(set.loadFromMemory(zantest::bufferOf(setOfBody(hugeBody))));
  ASSERT_FALSE(hugeLines.empty());
  EXPECT_EQ(hugeLines[0], "Image layer of 30000 x 30000 pixels of 1 bytes holds only 10 bytes.");
  EXPECT_EQ(set.getImageCount(), 65536);
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), beforeHuge);
}

// A set or font that held something, and the stream form of another: read
// cut at every byte (and with its body cut at every byte), the first stays
// exactly as it was, its layers in place.
TEST(ImageSet, AReadCutAnywhereChangesNothing)
{
  CFont sourceFont;
  CImageSet sourceSet;
  for (CImageSet* source : {static_cast<CImageSet*>(&sourceFont), &sourceSet}) {
    ASSERT_EQ(takeMessage(source->setImage(0, newImage(4))), "");
    ASSERT_EQ(takeMessage(source->setImage(5, newImage(70, 2))), "");
    source->insertRange("b").firstSlot = 5;
    source->insertRange("").firstSlot = 0;
  }
  sourceFont.ascent = 9.0;
  sourceFont.fontHeight = 6.5;
  const Bytes fontStream = saved(sourceFont);
  const Bytes setStream = saved(sourceSet);
  const Bytes body = bodyOf(setStream);

  CFont font;
  ASSERT_EQ(takeMessage(font.setImage(3, newImage(2))), "");
  font.insertRange("held").firstSlot = 3;
  font.ascent = 1.0;
  CImageSet set;
  ASSERT_EQ(takeMessage(set.setImage(1, newImage(5))), "");
  set.insertRange("held").firstSlot = 1;
  ASSERT_EQ(read(set, setStream), "");
  const Bytes fontBefore = saved(font);
  const Bytes setBefore = saved(set);
  const zan::CImageLayer* setLayer = &set.getImage(0)->layers[0];
  const uint8_t* setPixels = setLayer->inPlacePixels;

  auto expectUnchanged = [&](const std::string& what) {
    EXPECT_EQ(saved(font), fontBefore) << what;
    EXPECT_EQ(font.ascent, 1.0) << what;
    EXPECT_EQ(saved(set), setBefore) << what;
    ASSERT_NE(set.getImage(0), nullptr) << what;
    EXPECT_EQ(&set.getImage(0)->layers[0], setLayer) << what;
    EXPECT_EQ(setLayer->inPlacePixels, setPixels) << what;
  };
  for (size_t cut = 0; cut < fontStream.size(); ++cut) {
    EXPECT_NE(read(font, Bytes(fontStream.begin(), fontStream.begin() + long(cut))), "") << "font cut at " << cut;
    if (cut < setStream.size()) {
      EXPECT_NE(read(set, Bytes(setStream.begin(), setStream.begin() + long(cut))), "") << "set cut at " << cut;
    }
    if (cut < body.size()) {
      EXPECT_NE(read(set, setOfBody(Bytes(body.begin(), body.begin() + long(cut)))), "") << "body cut at " << cut;
    }
    expectUnchanged("cut at " + std::to_string(cut));
  }

  ASSERT_EQ(read(font, fontStream), "");
  EXPECT_EQ(saved(font), fontStream);
  EXPECT_EQ(font.ascent, 9.0);
  EXPECT_EQ(font.findRange("b"), 5);
  EXPECT_EQ(font.getImage(3), nullptr);
}

} // namespace
