// Spectrum data sets: packing, quantisation, packets both ways, the stream
// form with its default and short forms, and damaged or oversized input.

#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Other/Interface/AudioVizData.h"
#include "Sources/UI/Analysis/SpectrumData.h"
#include "tests/core/FileSizeLimit.h"
#include "tests/core/ObjectTestUtil.h"
#include "tests/core/StreamTestUtil.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using zan::CAudioVizDataSpectrum;
using zan::CByteBuffer;
using zan::CSpectrumData;
using zan::CString;
using zantest::takeLines;
using zantest::text;
using zantest::takeMessage;

namespace {

using Bytes = std::vector<uint8_t>;

// Tests for CSpectrumData. It stores a spectrum as 12-bit codes over a dB range, packing two codes
// into three bytes, together with rate, FFT size, combine mode, time span, tag and two names.
// packetOf builds a packet whose scalar1..scalar5 come back as sampleRate, fftSize, combineMode,
// timeSpan and tag. codesOf reads the codes one by one. written and readFrom go through a byte
// buffer and a memory reader and return the error text, which is empty on success. form writes the
// stream by hand, field by field, so a test can choose the version, name, count, code bytes and
// whether the three-value tail follows.
CAudioVizDataSpectrum packetOf(const std::vector<double>& values)
{
  CAudioVizDataSpectrum packet;
  for (double v : values)
    packet.values.add(v);
  packet.scalar1 = 48000.0;
  packet.scalar2 = 8;
  packet.scalar3 = 3;
  packet.scalar4 = 1.25;
  packet.scalar5 = 77;
  return packet;
}

std::vector<int32_t> codesOf(const CSpectrumData& data)
{
  std::vector<int32_t> out;
  for (int32_t i = 0; i < data.valueCount; ++i)
    out.push_back(data.codeAt(i));
  return out;
}

Bytes written(CSpectrumData& data)
{
  CByteBuffer buffer;
  // An empty message means saveToBuffer reported no error.
  EXPECT_EQ(takeMessage(data.saveToBuffer(buffer)), "");
  return Bytes(buffer.data(), buffer.data() + buffer.size());
}

std::string readFrom(CSpectrumData& data, const Bytes& bytes)
{
  zan::CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
  return takeMessage(data.read(&reader));
}

// The stream form field by field; name is written as given.
Bytes form(uint32_t version, const char* name, uint32_t count, const Bytes& codes, bool tail)
{
  zan::CWriteSeqBuffer out;
  // Stream order: version, rate, FFT size, combine mode, time span, name, channel name, count,
  // packed codes, then the optional tail.
  EXPECT_EQ(out.writeValue(version), nullptr);
  EXPECT_EQ(out.writeValue(96000.0), nullptr);
  EXPECT_EQ(out.writeValue(uint32_t(4096)), nullptr);
  EXPECT_EQ(out.writeValue(uint32_t(1)), nullptr);
  EXPECT_EQ(out.writeValue(2.0), nullptr);
  EXPECT_EQ(out.writeString(name), nullptr);
  EXPECT_EQ(out.writeString("L"), nullptr);
  EXPECT_EQ(out.writeValue(count), nullptr);
  // The count is written apart from the codes, so a test can claim more values than actually
  // follow.
  if (!codes.empty()) {
    EXPECT_EQ(out.write(codes.data(), int32_t(codes.size())), nullptr);
  }
  if (tail) {
    EXPECT_EQ(out.writeValue(uint32_t(9)), nullptr);
    EXPECT_EQ(out.writeValue(-100.0), nullptr);
    EXPECT_EQ(out.writeValue(0.0), nullptr);
  }
  Bytes bytes(out.getSize());
  out.copyTo(bytes.data());
  return bytes;
}

TEST(SpectrumData, TypeTagIsAspc)
{
  EXPECT_EQ(CSpectrumData().getTypeTag(), 0x63707361u);
}

TEST(SpectrumData, FiveCodesPackIntoEightBytes)
{
  // Levels in dB over -300..20: codes 0x123, 0xABC, 0xFFF, 0x001, 0x800.
  CSpectrumData data;
  // Inverts quantisation at 12.796875 codes per dB, which is 4095 codes over the 320 dB from -300
  // to 20.
  auto level = [](int32_t code) { return -300.0 + code / 12.796875; };
  data.fromVizData(packetOf({level(0x123), level(0xABC), level(0xFFF), level(0x001), level(0x800)}), "n", "c",
                   false);
  // Five codes of 12 bits make 60 bits, rounded up to 8 bytes.
  ASSERT_EQ(data.packed.size(), 8u);
  // Each pair fills three bytes. For 0x123 and 0xABC: 0x23, then 0xC1 (the first code's top nibble
  // low, the second's bottom nibble high), then 0xAB. The odd fifth code takes two bytes.
  EXPECT_EQ(Bytes(data.packed.data(), data.packed.data() + 8),
            (Bytes{0x23, 0xC1, 0xAB, 0xFF, 0x1F, 0x00, 0x00, 0x08}));
  EXPECT_EQ(codesOf(data), (std::vector<int32_t>{0x123, 0xABC, 0xFFF, 0x001, 0x800}));
  // 1025 codes at 1.5 bytes each round up to 1538.
  EXPECT_EQ(CSpectrumData::packedBytes(1025), 1538u);
  EXPECT_EQ(CSpectrumData::packedBytes(0), 0u);
}

TEST(SpectrumData, LinearMagnitudesQuantiseOverMinus300To20dB)
{
  CSpectrumData data;
  // true marks linear magnitudes; zero, negative and NaN inputs all give code 0.
  data.fromVizData(packetOf({0.0, -1.0, std::nan(""), 1.0, 10.0, 1e6, 1e-15, 0.5}), "n", "c", true);
  // 1.0 is 0 dB: 300 x 12.796875 = 3839.06; 20 dB and above the top code.
  EXPECT_EQ(codesOf(data), (std::vector<int32_t>{0, 0, 0, 3839, 4095, 4095, 0, 3762}));
  EXPECT_DOUBLE_EQ(data.scale, 12.796875);
  // step is the inverse of scale: 320/4095 dB per code.
  EXPECT_DOUBLE_EQ(data.step, 0.07814407814407814);

  // Levels in dB are quantised as they are, clamped at both ends.
  data.fromVizData(packetOf({-400.0, -300.0, 0.0, 19.99, 25.0}), "n", "c", false);
  // Codes round to the nearest value, so 19.99 dB (4094.87) becomes 4095.
  EXPECT_EQ(codesOf(data), (std::vector<int32_t>{0, 0, 3839, 4095, 4095}));
}

TEST(SpectrumData, PacketsRoundTripThroughTheCodes)
{
  CSpectrumData data;
  CAudioVizDataSpectrum in = packetOf({1.0, 0.5, 0.0, 2.0, 1e-3, 7.0, 0.25, 0.1, 0.01});
  data.fromVizData(in, "Snapshot", "L+R", true);

  CAudioVizDataSpectrum out;
  // Non-default values, so the test can see toVizData resetting these fields.
  out.channel = 5;
  out.group = 6;
  out.band = 7;
  out.time = 8.0;
  out.exportSlot = 9;
  CString name;
  CString channel;
  data.toVizData(out, name, channel);
  EXPECT_EQ(out.channel, 0u);
  EXPECT_EQ(out.group, 0u);
  EXPECT_EQ(out.band, 0u);
  EXPECT_EQ(out.time, 0.0);
  EXPECT_EQ(out.exportSlot, -1);
  EXPECT_EQ(out.scalar1, 48000.0);
  EXPECT_EQ(out.scalar2, 8u);
  EXPECT_EQ(out.scalar3, 3u);
  EXPECT_EQ(out.scalar4, 1.25);
  EXPECT_EQ(out.scalar5, 77u);
  EXPECT_EQ(text(name), "Snapshot");
  EXPECT_EQ(text(channel), "L+R");
  ASSERT_EQ(out.values.count(), 9);
  EXPECT_FALSE(out.values.isInline());
  // Within half a code step: 0.039 dB, a factor of 10^(0.039/20).
  const double tolerance = std::pow(10.0, 0.0391 / 20.0);
  for (int32_t i = 0; i < 9; ++i) {
    if (in.values[i] <= 0.0) {
      // Non-positive inputs became code 0, which decodes to 1e-15 rather than zero.
      EXPECT_NEAR(out.values[i], 1e-15, 1e-27);
      continue;
    }
    EXPECT_LE(out.values[i], in.values[i] * tolerance) << i;
    EXPECT_GE(out.values[i], in.values[i] / tolerance) << i;
  }
  // Decoding code 0 gives 10^(-300/20), not 0.
  EXPECT_NEAR(data.decode(0), 1e-15, 1e-27);
}

TEST(SpectrumData, OtherVersionsLoadTheDefaultSpectrum)
{
  // Versions 0 and 2 are accepted without error but replace the whole set with the default; the
  // stream's content is not used.
  for (uint32_t version : {0u, 2u}) {
    CSpectrumData data;
    data.fromVizData(packetOf({1.0, 2.0}), "x", "y", true);
    EXPECT_EQ(readFrom(data, form(version, "`ignored", 2, {1, 2, 3}, true)), "") << version;
    EXPECT_EQ(data.sampleRate, 44100.0);
    EXPECT_EQ(data.fftSize, 2048u);
    EXPECT_EQ(data.combineMode, 0u);
    EXPECT_EQ(data.tag, 0u);
    EXPECT_EQ(data.timeSpan, 0.5);
    EXPECT_EQ(text(data.name), "Stereo");
    EXPECT_EQ(text(data.channelName), "L+R");
    EXPECT_EQ(data.levelMin, -300.0);
    EXPECT_EQ(data.levelMax, 20.0);
    EXPECT_DOUBLE_EQ(data.scale, 12.796875);
    EXPECT_DOUBLE_EQ(data.step, 0.07814407814407814);
    EXPECT_EQ(data.valueCount, 1025);
    ASSERT_EQ(data.packed.size(), 1538u);
    // The default spectrum is 1025 zero codes packed into 1538 bytes.
    EXPECT_EQ(codesOf(data), std::vector<int32_t>(1025, 0));
  }
}

TEST(SpectrumData, WriteThenReadRestoresEveryField)
{
  CSpectrumData data;
  data.fromVizData(packetOf({1.0, 0.5, 0.25}), "Main", "Side", true);
  // The new range sets the scale to 4095/126, about 32.5 codes per dB; the codes are taken after
  // this call.
  data.setLevels(-120.0, 6.0);
  const std::vector<int32_t> codes = codesOf(data);

  CSpectrumData back;
  EXPECT_EQ(readFrom(back, written(data)), "");
  EXPECT_EQ(back.sampleRate, 48000.0);
  EXPECT_EQ(back.fftSize, 8u);
  EXPECT_EQ(back.combineMode, 3u);
  EXPECT_EQ(back.tag, 77u);
  EXPECT_EQ(back.timeSpan, 1.25);
  EXPECT_EQ(text(back.name), "Main");
  EXPECT_EQ(text(back.channelName), "Side");
  EXPECT_EQ(back.levelMin, -120.0);
  EXPECT_EQ(back.levelMax, 6.0);
  EXPECT_DOUBLE_EQ(back.scale, 4095.0 / 126.0);
  EXPECT_DOUBLE_EQ(back.step, 126.0 / 4095.0);
  EXPECT_EQ(codesOf(back), codes);

  // The extended form's mark: a name beginning with "`" is written with two.
  data.name = "`quoted";
  const Bytes bytes = written(data);
  // The fixed fields before the name take 4+8+4+4+8 = 28 bytes, and the name's characters start at
  // byte 32.
  const std::string stored(bytes.begin() + 32, bytes.begin() + 32 + 8);
  EXPECT_EQ(stored, "``quoted");
  EXPECT_EQ(readFrom(back, bytes), "");
  EXPECT_EQ(text(back.name), "`quoted");
}

TEST(SpectrumData, ShortFormEndsAfterTheCodes)
{
  CSpectrumData data;
  // Three codes need five bytes. 0xFF,0x00,0x01 decode to 0x0FF and 0x010, and 0x10,0x00 to 0x010.
  // A name without the mark ends the stream after the codes, leaving tag 0 and levels -180..20.
  EXPECT_EQ(readFrom(data, form(1, "Plain", 3, {0xFF, 0x00, 0x01, 0x10, 0x00}, false)), "");
  EXPECT_EQ(text(data.name), "Plain");
  EXPECT_EQ(data.tag, 0u);
  EXPECT_EQ(data.levelMin, -180.0);
  EXPECT_EQ(data.levelMax, 20.0);
  EXPECT_EQ(codesOf(data), (std::vector<int32_t>{0x0FF, 0x010, 0x010}));
  EXPECT_EQ(data.fftSize, 4096u);
}

TEST(SpectrumData, DamagedSetsFailAndChangeNothing)
{
  CSpectrumData kept;
  kept.fromVizData(packetOf({1.0, 0.5, 0.25}), "Kept", "K", true);
  const Bytes before = written(kept);
  const Bytes full = form(1, "`New", 4, {1, 2, 3, 4, 5, 6}, true);

  // Cut anywhere after the version: inside the fields, the strings, the
  // codes or the tail.
  for (size_t cut = 4; cut < full.size(); ++cut) {
    const Bytes part(full.begin(), full.begin() + long(cut));
    EXPECT_NE(readFrom(kept, part), "") << cut;
    EXPECT_EQ(written(kept), before) << cut;
  }

  // More values than the stream holds: refused before the codes are read.
  EXPECT_NE(readFrom(kept, form(1, "`New", 1000000, {1, 2, 3}, true)), "");
  EXPECT_EQ(written(kept), before);
}

TEST(SpectrumData, CountsAboveTheLargestFftAreRefusedBeforeAllocating)
{
  // A stream that cannot tell its size: only the cap stands between the
  // count and the allocation.
  Bytes head = form(1, "`Big", uint32_t(CSpectrumData::kMaxValues) + 1, {}, false);
  // This source never reports an end and returns zeros past the head, so only the cap can refuse
  // the count.
  struct Source : zan::CInputStream
  {
    Bytes bytes;
    size_t at = 0;
    std::vector<int32_t> reads;
    zan::CError* read(void* buffer, int32_t count) override
    {
      reads.push_back(count);
      if (bytes.size() - at < size_t(count)) {
        std::memset(buffer, 0, size_t(count)); // endless zeros after the head
        at = bytes.size();
        return nullptr;
      }
      std::memcpy(buffer, bytes.data() + at, size_t(count));
      at += size_t(count);
      return nullptr;
    }
  } source;
  source.bytes = head;
  CSpectrumData data;
  const std::vector<std::string> lines = takeLines(data.read(&source));
  ASSERT_FALSE(lines.empty());
  // kMaxValues + 1 is 1048578.
  EXPECT_EQ(lines[0], "Spectrum of 1048578 values refused (at most 1048577).");
  for (int32_t count : source.reads)
    EXPECT_LE(count, 8) << "no read of the codes";
  EXPECT_EQ(data.valueCount, 0);

  // The largest accepted count reads.
  source.bytes = form(1, "`Big", uint32_t(CSpectrumData::kMaxValues), {}, false);
  source.at = 0;
  EXPECT_EQ(takeMessage(data.read(&source)), "");
  EXPECT_EQ(data.valueCount, int32_t(CSpectrumData::kMaxValues));
}

TEST(SpectrumData, FileRoundTripAndAFailedSaveKeepsTheEarlierFile)
{
  zantest::TempFolder temp;
  ASSERT_FALSE(temp.path().empty());
  const std::string path = temp.path() + "/spectrum.bin";
  CSpectrumData small;
  small.fromVizData(packetOf({1.0, 0.5}), "Small", "S", true);
  ASSERT_EQ(takeMessage(small.save(CString(path.c_str()))), "");
  CSpectrumData back;
  ASSERT_EQ(takeMessage(back.load(CString(path.c_str()))), "");
  EXPECT_EQ(text(back.name), "Small");
  std::ifstream in(path, std::ios::binary);
  const Bytes earlier((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  // A file size limit stops the write of a larger spectrum half way.
  CSpectrumData large;
  // 20000 codes pack into 30000 bytes, far past the 4096-byte limit, so the write stops part way.
  large.fromVizData(packetOf(std::vector<double>(20000, 0.5)), "Large", "L", true);
  std::string failure;
  ASSERT_TRUE(zantest::withFileSizeLimit(4096, [&] { failure = takeMessage(large.save(CString(path.c_str()))); }));
  EXPECT_NE(failure, "");
  std::ifstream again(path, std::ios::binary);
  // The earlier file must still be there byte for byte after the failed save.
  EXPECT_EQ(Bytes((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), earlier);
}

} // namespace
