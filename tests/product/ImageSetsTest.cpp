// The product's 24 image sets as the module embeds them: loaded through the
// "is" objects of the shared data without a report, every image a reader
// asks for (tools/ImageSetContract.h) where and as large as it expects,
// renditions of every layer at the editor's scales, and sets damaged inside
// a layer refused.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Other/Raster/Image.h"
#include "Sources/Other/Raster/ImageSet.h"
#include "Sources/Other/Raster/Renditions.h"
#include "Sources/Other/Raster/RunLength.h"
#include "tests/core/StreamTestUtil.h"
#include "tests/product/ImageSetsTestUtil.h"
#include "tests/ui/ImageTestUtil.h"
#include "tools/ImageSetContract.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace zantest {
namespace {

using imagesetcontract::Kind;
using imagesetcontract::Row;

using ImageSets = ImageSetsWorld;

std::string rowName(const Row& row)
{
  return std::string(row.set) + "/" + row.range + "/" + std::to_string(row.index);
}

TEST_F(ImageSets, AllTwentyFourLoadInTheTablesOrderWithoutAReport)
{
  zan::CObject* sets = root->findObject("shared::is");
  ASSERT_NE(sets, nullptr);
  std::vector<std::string> names;
  for (zan::CObject* child : sets->children)
    names.push_back(text(child->getName()));
  EXPECT_EQ(names, std::vector<std::string>(std::begin(kImageSetNames), std::end(kImageSetNames)));
  for (const char* name : kImageSetNames) {
    zan::CImageSet* s = set(name);
    ASSERT_NE(s, nullptr) << name;
    ASSERT_GT(s->getImageCount(), 0) << name;
    for (int32_t n = 0; n < s->getImageCount(); ++n)
      if (zan::CImage* image = s->getImage(n))
        for (int32_t l = 0; l < image->layers.count(); ++l) {
          const zan::CImageLayer& layer = image->layers[l];
          EXPECT_EQ(takeMessage(layer.checkPixels()), "") << name << " " << n;
          EXPECT_EQ(layer.scale, 2.0) << name << " " << n;
          EXPECT_EQ(layer.encoded, 0) << name << " " << n;
          // The pixels stay in the set's body, read in place.
          EXPECT_NE(layer.inPlacePixels, nullptr) << name << " " << n;
        }
  }
  for (const std::string& line : console.lines)
    EXPECT_NE(line.find("init time:"), std::string::npos) << "loading reports nothing: " << line;
}

// Every row of the contract: its range is there (or it reads the slots
// directly), findImage gives a named range's first image, the image has the
// row's size and is placed as its reader draws it.
TEST_F(ImageSets, EveryContractRowIsThereAtItsSizeAndPlace)
{
  for (const Row& row : imagesetcontract::kRows) {
    const std::string what = rowName(row);
    zan::CImageSet* s = set(row.set);
    ASSERT_NE(s, nullptr) << what;
    if (*row.range) {
      EXPECT_NE(s->getRanges().find(zan::CString(row.range)), nullptr) << what;
    }
    zan::CImage* image = imageOf(row);
    ASSERT_NE(image, nullptr) << what;
    if (row.index == 0 && *row.range) {
      EXPECT_EQ(zan::CImageSetObject::findImage(zan::CString((std::string("is.") + row.set).c_str()),
                                                zan::CString(row.range), false),
                image)
          << what;
    }
    int32_t w = 0, h = 0;
    logicalSize(*image, w, h);
    EXPECT_EQ(w, row.width) << what;
    EXPECT_EQ(h, row.height) << what;
    const zan::CImageLayer& layer = image->layers[0];
    switch (row.kind) {
    case Kind::kCentred:
      EXPECT_EQ(layer.offsetX, -(w / 2)) << what;
      EXPECT_EQ(layer.offsetY, -(h / 2)) << what;
      break;
    case Kind::kTrackBodyDown:
      EXPECT_EQ(layer.offsetX, -(w / 2)) << what;
      EXPECT_EQ(layer.offsetY, 0) << what;
      break;
    case Kind::kTrackBodyRight:
      EXPECT_EQ(layer.offsetX, 0) << what;
      EXPECT_EQ(layer.offsetY, -(h / 2)) << what;
      break;
    case Kind::kFramePiece:
    case Kind::kTile:
      // Pieces join and tiles repeat without a gap: all pixels, no offset.
      EXPECT_EQ(layer.offsetX, 0) << what;
      EXPECT_EQ(layer.offsetY, 0) << what;
      EXPECT_EQ(layer.extraWidth, 0) << what;
      EXPECT_EQ(layer.extraHeight, 0) << what;
      break;
    case Kind::kTopLeft:
      // A cropped layer keeps its pixels inside the frame.
      EXPECT_GE(layer.offsetX, 0) << what;
      EXPECT_GE(layer.offsetY, 0) << what;
      EXPECT_LE(layer.offsetX + layer.width, w) << what;
      EXPECT_LE(layer.offsetY + layer.height, h) << what;
      break;
    }
  }
}

// The relations the readers rely on, read from the loaded sets rather than
// from the table: every frame's corners meet its edges, every turning
// range of the dial is one size, a slider track's body is as wide as its
// ends, and the selection area's border pieces are one line thick.
TEST_F(ImageSets, SizesFitTogetherAsTheirReadersJoinThem)
{
  const auto size = [&](const char* setName, const char* range, int32_t index, int32_t& w, int32_t& h) {
    w = h = -1;
    zan::CImage* image = imageOf(Row{setName, range, index, Kind::kTopLeft, 0, 0});
    ASSERT_NE(image, nullptr) << setName << "/" << range << "/" << index;
    logicalSize(*image, w, h);
  };
  std::map<std::string, int> frames;
  for (const Row& row : imagesetcontract::kRows)
    if (row.kind == Kind::kFramePiece)
      frames[std::string(row.set) + "|" + row.range] = 0;
  ASSERT_GE(frames.size(), 16u);
  for (const auto& frame : frames) {
    const std::string setName = frame.first.substr(0, frame.first.find('|'));
    const std::string range = frame.first.substr(frame.first.find('|') + 1);
    int32_t w[9], h[9];
    for (int32_t n = 0; n < 9; ++n)
      size(setName.c_str(), range.c_str(), n, w[n], h[n]);
    // 6 3 7 / 1 8 2 / 4 0 5: columns share widths, rows share heights.
    for (const auto& column : {std::vector<int32_t>{6, 1, 4}, {3, 8, 0}, {7, 2, 5}})
      for (int32_t n : column)
        EXPECT_EQ(w[n], w[column[0]]) << frame.first << " piece " << n;
    for (const auto& line : {std::vector<int32_t>{6, 3, 7}, {1, 8, 2}, {4, 0, 5}})
      for (int32_t n : line)
        EXPECT_EQ(h[n], h[line[0]]) << frame.first << " piece " << n;
    EXPECT_EQ(w[6], w[7]) << frame.first << ": corners alike";
    EXPECT_EQ(h[6], h[4]) << frame.first << ": corners alike";
  }

  int32_t bw = 0, bh = 0;
  size("knob4", "BG", 0, bw, bh);
  for (const char* range : {"Base", "Indicator", "LED", "Color", "ColorHover", "Hairlines", "HairlineZero"}) {
    const auto* node = set("knob4")->getRanges().find(zan::CString(range));
    ASSERT_NE(node, nullptr) << range;
    for (uint32_t n = 0; n <= node->value.lastSlot - node->value.firstSlot; ++n) {
      int32_t w = 0, h = 0;
      size("knob4", range, int32_t(n), w, h);
      EXPECT_EQ(w, bw) << range << " " << n;
      EXPECT_EQ(h, bh) << range << " " << n;
    }
  }
  int32_t sw = 0, sh = 0;
  size("shadowknob", "", 0, sw, sh);
  EXPECT_EQ(sw, bw);
  EXPECT_EQ(sh, bh);

  for (int32_t base : {100, 200}) {
    const bool vertical = base == 100;
    int32_t w[6], h[6];
    for (int32_t n = 0; n < 6; ++n)
      size("csurface", "", base + n, w[n], h[n]);
    const int32_t* across = vertical ? w : h;
    const int32_t* along = vertical ? h : w;
    EXPECT_EQ(across[3], across[2]) << base;
    EXPECT_EQ(across[3], across[4]) << base;
    // The knob lies across the track, wider than it; the selected knob
    // matches it; the body runs far beyond any plot.
    EXPECT_GT(across[0], across[2]) << base;
    EXPECT_EQ(w[1], w[0]) << base;
    EXPECT_EQ(h[1], h[0]) << base;
    EXPECT_GE(along[3], 1600) << base;
  }
  int32_t w50 = 0, h50 = 0, w60 = 0, h60 = 0;
  size("csurface", "", 50, w50, h50);
  size("csurface", "", 60, w60, h60);
  EXPECT_EQ(h50, w60);
  EXPECT_EQ(w50, h60);

  // The simple slider's pit: its ends as tall as its middle.
  int32_t pw[6], ph[6];
  for (int32_t n = 0; n < 6; ++n)
    size("csurface", "HSlider", n, pw[n], ph[n]);
  EXPECT_EQ(ph[2], ph[3]);
  EXPECT_EQ(ph[4], ph[3]);
}

// Every layer of every set gives a rendition at the scales the editor
// draws at, without a console line, as large as the layer at that scale.
TEST_F(ImageSets, EveryLayerRendersAtOneOneAndAHalfAndTwo)
{
  zan::setupRenditionStates();
  const size_t linesBefore = console.lines.size();
  for (const char* name : kImageSetNames) {
    zan::CImageSet* s = set(name);
    ASSERT_NE(s, nullptr) << name;
    for (int32_t n = 0; n < s->getImageCount(); ++n) {
      zan::CImage* image = s->getImage(n);
      if (!image)
        continue;
      for (int32_t l = 0; l < image->layers.count(); ++l)
        for (double scale : {1.0, 1.5, 2.0}) {
          zan::CImageLayer& layer = image->layers[l];
          const zan::CImageLayer* rendition = layer.getRendition(scale);
          ASSERT_NE(rendition, nullptr) << name << " " << n << " at " << scale;
          EXPECT_EQ(rendition->encoded, 1) << name << " " << n << " at " << scale;
          // The resampler may widen by the pixel an odd offset loses.
          EXPECT_LE(std::abs(rendition->width - layer.width * scale / 2.0), 2.0) << name << " " << n << " at " << scale;
          EXPECT_LE(std::abs(rendition->height - layer.height * scale / 2.0), 2.0)
              << name << " " << n << " at " << scale;
        }
    }
  }
  EXPECT_EQ(console.lines.size(), linesBefore);
  for (size_t i = linesBefore; i < console.lines.size(); ++i)
    ADD_FAILURE() << console.lines[i];
  zan::teardownRenditionStates();
}

// An image of one encoded one-byte layer, 4 pixels wide.
zan::CImage* solidImage()
{
  auto* image = new zan::CImage;
  setEncoded(*image->layers.addNew(), 4, 1, 1, encodeBlock({{repeat(4, {})}}));
  return image;
}

// A generated set's stream form around a body of our own.
Bytes streamOfBody(const Bytes& body)
{
  zan::CWriteSeqBuffer out;
  EXPECT_EQ(takeMessage(out.writeValue(uint32_t(1))), "");
  EXPECT_EQ(takeMessage(out.writeCompressedDataSQZR(bufferOf(body), 0)), "");
  Bytes bytes(out.getSize());
  out.copyTo(bytes.data());
  return bytes;
}

// A product set cut inside its last layer's pixels, and the same set with
// that layer run-length coded and one row's run overrunning the row: each
// is refused with the reader's report, and the set that read it keeps what
// it held (no pixels of the damaged layer).
TEST_F(ImageSets, ASetDamagedInsideALayerIsRefusedWhole)
{
  zan::CImageSet* editbox = set("editbox");
  ASSERT_NE(editbox, nullptr);
  const Bytes body = bytesOf(editbox->getBody());
  ASSERT_GT(body.size(), 100u);

  zan::CImageSet held;
  ASSERT_EQ(takeMessage(held.setImage(7, solidImage())), "");
  const auto expectHeldUnchanged = [&](const char* what) {
    EXPECT_EQ(held.getImageCount(), 8) << what;
    EXPECT_NE(held.getImage(7), nullptr) << what;
    EXPECT_EQ(held.getImage(0), nullptr) << what;
    EXPECT_EQ(held.getRanges().count(), 0u) << what;
  };

  // Cut 10 bytes before the end: inside the last image's pixels.
  const Bytes cut(body.begin(), body.end() - 10);
  const std::string cutReport = takeMessage(held.loadFromMemory(bufferOf(streamOfBody(cut))));
  EXPECT_NE(cutReport, "");
  expectHeldUnchanged("cut");

  // The last image (slot 8, the centre piece) re-coded: one layer record
  // whose block's first row claims more pixels than the row holds.
  zan::CImage* centre = editbox->getImage(8);
  ASSERT_NE(centre, nullptr);
  const zan::CImageLayer& layer = centre->layers[0];
  const Bytes pixels(layer.inPlacePixels, layer.inPlacePixels + size_t(layer.width) * size_t(layer.height) * 2);
  const Bytes block = encodePixels(pixels, layer.width, layer.height, 2);
  LayerRecord damaged = encodedRecord(layer.width, layer.height, 2, block);
  // Every row of the solid centre is one short run: one pixel longer, it
  // overruns its row.
  const int32_t first = zan::runlength::rowOffset(damaged.pixels.data(), 0);
  ASSERT_GT(first, 0);
  ASSERT_EQ(damaged.pixels[size_t(first)] & zan::runlength::kTwoByteFlag, 0u);
  damaged.pixels[size_t(first)] = uint8_t(damaged.pixels[size_t(first)] + 8);
  Bytes damagedBody;
  put(damagedBody, uint32_t(0));
  put(damagedBody, uint32_t(1));
  put(damagedBody, uint32_t(8));
  putBytes(damagedBody, imageRecord({{int16_t(0), damaged}}));
  const std::string runReport = takeMessage(held.loadFromMemory(bufferOf(streamOfBody(damagedBody))));
  EXPECT_NE(runReport, "");
  expectHeldUnchanged("run");

  // The undamaged record of the same pixels reads.
  Bytes goodBody;
  put(goodBody, uint32_t(0));
  put(goodBody, uint32_t(1));
  put(goodBody, uint32_t(8));
  putBytes(goodBody, imageRecord({{int16_t(0), encodedRecord(layer.width, layer.height, 2, block)}}));
  zan::CImageSet good;
  EXPECT_EQ(takeMessage(good.loadFromMemory(bufferOf(streamOfBody(goodBody)))), "");
  EXPECT_NE(good.getImage(8), nullptr);
}

} // namespace
} // namespace zantest
