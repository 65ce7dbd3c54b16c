#pragma once
// Hand-built audio files for the wave-file tests and fuzz seeds, a
// positioned stream that watches the chunk walk, and a whole file read back.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Other/AudioFiles/WaveFile.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace zantest {

using Bytes = std::vector<uint8_t>;

inline Bytes cat(std::initializer_list<Bytes> parts)
{
  Bytes all;
  for (const Bytes& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

inline Bytes text(const char* chars)
{
  return Bytes(chars, chars + std::strlen(chars));
}

inline Bytes le16(uint16_t v)
{
  return {uint8_t(v), uint8_t(v >> 8)};
}
inline Bytes le32(uint32_t v)
{
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
inline Bytes le64(uint64_t v)
{
  return cat({le32(uint32_t(v)), le32(uint32_t(v >> 32))});
}
inline Bytes be16(uint16_t v)
{
  return {uint8_t(v >> 8), uint8_t(v)};
}
inline Bytes be32(uint32_t v)
{
  return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

inline Bytes guidBytes(const zan::CWaveFile::CGUID& guid)
{
  return cat({le32(guid.data1), le16(guid.data2), le16(guid.data3), Bytes(guid.data4, guid.data4 + 8)});
}

// RIFF family ------------------------------------------------------------------

// Id, u32 size, body, and the pad byte after an odd body unless left out.
inline Bytes riffChunk(const char* id, const Bytes& body, bool pad = true)
{
  Bytes chunk = cat({text(id), le32(uint32_t(body.size())), body});
  if (pad && body.size() % 2 != 0)
    chunk.push_back(0);
  return chunk;
}

// magic, the RIFF size (that of what follows unless given), "WAVE", chunks.
inline Bytes riffFile(const Bytes& chunks, const char* magic = "RIFF", int64_t riffSize = -1)
{
  const uint32_t size = riffSize >= 0 ? uint32_t(riffSize) : uint32_t(4 + chunks.size());
  return cat({text(magic), le32(size), text("WAVE"), chunks});
}

inline Bytes fmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t blockAlign, uint16_t bits)
{
  return cat({le16(tag), le16(channels), le32(rate), le32(rate * blockAlign), le16(blockAlign), le16(bits)});
}

inline Bytes fmtExtensibleBody(uint16_t channels, uint32_t rate, uint16_t blockAlign, uint16_t bits, uint16_t validBits,
                               uint32_t mask, const zan::CWaveFile::CGUID& subFormat, uint16_t extension = 22)
{
  return cat({fmtBody(0xFFFE, channels, rate, blockAlign, bits), le16(extension), le16(validBits), le32(mask),
              guidBytes(subFormat)});
}

// A plain PCM file of one "fmt " and one "data" chunk.
inline Bytes pcmWave(uint16_t channels, uint16_t bits, const Bytes& samples, uint16_t tag = 1)
{
  const uint16_t align = uint16_t(channels * (bits / 8));
  return riffFile(cat({riffChunk("fmt ", fmtBody(tag, channels, 44100, align, bits)), riffChunk("data", samples)}));
}

inline Bytes ds64Body(uint64_t riffSize, uint64_t dataSize)
{
  return cat({le64(riffSize), le64(dataSize), le64(0), le32(0)});
}

// Metadata chunks of the RIFF family -------------------------------------------

// A LIST body: its type and the sub-chunks.
inline Bytes listBody(const char* type, const Bytes& items)
{
  return cat({text(type), items});
}

// The text and its NUL, as INFO items and labels store them.
inline Bytes zText(const char* chars)
{
  return cat({text(chars), Bytes{0}});
}

inline Bytes cuePoint(uint32_t id, uint32_t position, const char* chunk = "data", uint32_t blockStart = 0,
                      uint32_t sampleOffset = 0)
{
  return cat({le32(id), le32(position), text(chunk), le32(0), le32(blockStart), le32(sampleOffset)});
}

// The count (that of the points unless given), then the points.
inline Bytes cueBody(const std::vector<Bytes>& points, int64_t count = -1)
{
  Bytes body = le32(count >= 0 ? uint32_t(count) : uint32_t(points.size()));
  for (const Bytes& point : points)
    body = cat({body, point});
  return body;
}

inline Bytes lablBody(uint32_t id, const Bytes& label)
{
  return cat({le32(id), label});
}

inline Bytes ltxtBody(uint32_t id, uint32_t length, const char* purpose = "rgn ")
{
  return cat({le32(id), le32(length), text(purpose), Bytes(8, 0)});
}

// Seven numbers 1 to 7, the loops (six u32 each) and the sampler bytes;
// the counts as given when not -1.
inline Bytes smplBody(const std::vector<std::vector<uint32_t>>& loops, const Bytes& data, int64_t loopCount = -1,
                      int64_t dataSize = -1)
{
  Bytes body;
  auto add = [&body](uint32_t v) {
    const Bytes b = le32(v);
    body.insert(body.end(), b.begin(), b.end());
  };
  for (uint32_t k = 1; k <= 7; ++k)
    add(k);
  add(loopCount >= 0 ? uint32_t(loopCount) : uint32_t(loops.size()));
  add(dataSize >= 0 ? uint32_t(dataSize) : uint32_t(data.size()));
  for (const auto& loop : loops)
    for (uint32_t field : loop)
      add(field);
  body.insert(body.end(), data.begin(), data.end());
  return body;
}

// A field of width bytes: the text, then zeros.
inline Bytes field(const char* chars, size_t width)
{
  Bytes bytes = text(chars);
  bytes.resize(width, 0);
  return bytes;
}

// The 602 fixed bytes of "bext" and the coding history after them.
inline Bytes bextBody(const char* description, const char* originator, const char* reference, const char* date,
                      const char* time, uint64_t timeReference, const Bytes& history)
{
  Bytes umid(64);
  Bytes reserved(190);
  for (size_t i = 0; i < umid.size(); ++i)
    umid[i] = uint8_t(i + 1);
  for (size_t i = 0; i < reserved.size(); ++i)
    reserved[i] = uint8_t(200 - i);
  return cat({field(description, 256), field(originator, 32), field(reference, 32), field(date, 10), field(time, 8),
              le64(timeReference), le16(1), umid, reserved, history});
}

// A 16-bit mono file of four frames with more chunks after its data.
inline Bytes taggedWave(const Bytes& chunks)
{
  return riffFile(cat({riffChunk("fmt ", fmtBody(1, 1, 44100, 2, 16)), riffChunk("data", Bytes(8, 0)), chunks}));
}

inline Bytes utf16(std::initializer_list<uint16_t> units)
{
  Bytes bytes;
  for (uint16_t unit : units)
    bytes = cat({bytes, le16(unit)});
  return bytes;
}

// WAVE64 ---------------------------------------------------------------------

constexpr zan::CWaveFile::CGUID kW64Riff = {0x66666972, 0x912E, 0x11CF, {0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00}};
constexpr zan::CWaveFile::CGUID kW64Wave = {0x65766177, 0xACF3, 0x11D3, {0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};
constexpr zan::CWaveFile::CGUID kW64Fmt = {0x20746D66, 0xACF3, 0x11D3, {0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};
constexpr zan::CWaveFile::CGUID kW64Data = {0x61746164, 0xACF3, 0x11D3, {0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};
constexpr zan::CWaveFile::CGUID kW64Other = {0x12345678, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr zan::CWaveFile::CGUID kW64Bext = {0x74786562, 0xACF3, 0x11D3, {0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};
constexpr zan::CWaveFile::CGUID kW64Summary = {0x925F94BC, 0x525A, 0x11D2, {0x86, 0xDC, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};
constexpr zan::CWaveFile::CGUID kW64Markers = {0xABF76256, 0x392D, 0x11D2, {0x86, 0xC7, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};

// GUID, u64 size counting the 24-byte header (as given, or the true one),
// body, and alignment to 8 unless left out.
inline Bytes w64Chunk(const zan::CWaveFile::CGUID& guid, const Bytes& body, int64_t size = -1, bool align = true)
{
  Bytes chunk = cat({guidBytes(guid), le64(size >= 0 ? uint64_t(size) : 24 + body.size()), body});
  while (align && chunk.size() % 8 != 0)
    chunk.push_back(0);
  return chunk;
}

inline Bytes w64File(const Bytes& chunks, const zan::CWaveFile::CGUID& form = kW64Wave)
{
  return cat({guidBytes(kW64Riff), le64(40 + chunks.size()), guidBytes(form), chunks});
}

// One summary list entry: id, byte length, UTF-16 text.
inline Bytes w64SummaryEntry(const char* id, const Bytes& utf16Text)
{
  return cat({text(id), le32(uint32_t(utf16Text.size())), utf16Text});
}

inline Bytes w64Marker(uint32_t id, uint64_t position, int64_t length, const Bytes& utf16Name)
{
  return cat({le32(id), le32(0), le64(position), le64(uint64_t(length)), le32(uint32_t(utf16Name.size())), le32(0),
              utf16Name});
}

// A float mono WAVE64 file of one frame with more chunks after its data.
inline Bytes taggedW64(const Bytes& chunks)
{
  return w64File(cat({w64Chunk(kW64Fmt, fmtBody(3, 1, 48000, 4, 32)), w64Chunk(kW64Data, Bytes(4, 0)), chunks}));
}

// AIFF -----------------------------------------------------------------------

inline Bytes aiffChunk(const char* id, const Bytes& body, bool pad = true)
{
  Bytes chunk = cat({text(id), be32(uint32_t(body.size())), body});
  if (pad && body.size() % 2 != 0)
    chunk.push_back(0);
  return chunk;
}

inline Bytes aiffFile(const Bytes& chunks, const char* form = "AIFF")
{
  return cat({text("FORM"), be32(uint32_t(4 + chunks.size())), text(form), chunks});
}

// 44100 as an 80-bit extended-precision number.
inline Bytes rate44100()
{
  return {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
}

// channels, frames, sample size, rate, and a compression type when given.
inline Bytes commBody(uint16_t channels, uint32_t frames, uint16_t bits, const char* compression = nullptr)
{
  Bytes body = cat({be16(channels), be32(frames), be16(bits), rate44100()});
  if (compression)
    body = cat({body, text(compression), Bytes{0}});
  return body;
}

inline Bytes ssndBody(const Bytes& samples, uint32_t offset = 0)
{
  return cat({be32(offset), be32(0), Bytes(offset, 0xEE), samples});
}

inline Bytes aiffPcm(uint16_t channels, uint16_t bits, const Bytes& samples, const char* form = "AIFF",
                     const char* compression = nullptr)
{
  const uint32_t frames = uint32_t(samples.size() / (channels * bits / 8));
  return aiffFile(cat({aiffChunk("COMM", commBody(channels, frames, bits, compression)),
                       aiffChunk("SSND", ssndBody(samples))}),
                  form);
}

// Valid files of every container, small enough to damage byte by byte.
inline std::vector<std::pair<std::string, Bytes>> seedFiles()
{
  const Bytes frames16 = {0x00, 0x80, 0xFF, 0x7F, 0x01, 0x00, 0x34, 0x12, 0xCD, 0xAB, 0x00, 0x00};
  const Bytes frames24 = {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  const Bytes float32 = {0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x80, 0xBF};
  const Bytes float64 = {0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0, 0, 0, 0, 0, 0, 0xF0, 0xBF};
  return {
      {"wav_pcm16", pcmWave(2, 16, frames16)},
      {"wav_u8_odd", riffFile(cat({riffChunk("fmt ", fmtBody(1, 1, 8000, 1, 8)), riffChunk("junk", text("abc")),
                                   riffChunk("data", {0x00, 0x80, 0xFF}, false)}))},
      {"wav_float_data_first", riffFile(cat({riffChunk("data", float32),
                                             riffChunk("fmt ", fmtBody(3, 2, 48000, 8, 32))}))},
      {"wav_extensible24",
       riffFile(cat({riffChunk("fmt ", fmtExtensibleBody(2, 48000, 6, 24, 24, 3, zan::CWaveFile::kSubFormatPCM)),
                     riffChunk("LIST", cat({text("INFO"), riffChunk("INAM", text("x"))})), riffChunk("data", frames24)}))},
      {"rf64", riffFile(cat({riffChunk("ds64", ds64Body(4 + 36 + 24 + 8 + 16, 16)),
                             riffChunk("fmt ", fmtBody(1, 2, 44100, 4, 16)), riffChunk("data", Bytes(16, 0x11))}),
                        "RF64", 0xFFFFFFFF)},
      {"w64", w64File(cat({w64Chunk(kW64Other, text("thirteen byte")), w64Chunk(kW64Fmt, fmtBody(3, 1, 48000, 8, 64)),
                           w64Chunk(kW64Data, float64)}))},
      // As other writers leave it: no alignment bytes after the last chunk.
      {"w64_unpadded", w64File(cat({w64Chunk(kW64Fmt, fmtBody(1, 1, 8000, 1, 8)),
                                    w64Chunk(kW64Data, {0x00, 0x80, 0xFF}, -1, false)}))},
      // What the writer makes of a file without frames: the empty "data" chunk last.
      {"wav_empty", riffFile(cat({riffChunk("fmt ", fmtBody(1, 2, 44100, 4, 16)), riffChunk("data", {})}))},
      {"aiff16", aiffPcm(2, 16, frames16)},
      {"aiff8_offset", aiffFile(cat({aiffChunk("COMM", commBody(1, 3, 8)), aiffChunk("NAME", text("odd")),
                                     aiffChunk("SSND", ssndBody({0x00, 0x80, 0xFF}, 4))}))},
      {"aifc_sowt24", aiffPcm(2, 24, frames24, "AIFC", "sowt")},
      {"aifc_fl32", aiffPcm(1, 32, {0x3F, 0xC0, 0x00, 0x00, 0xBF, 0x80, 0x00, 0x00}, "AIFC", "fl32")},
      // Metadata: every reader once, small enough to damage byte by byte.
      {"wav_tagged",
       taggedWave(cat({riffChunk("cue ", cueBody({cuePoint(1, 2, "data", 0, 4), cuePoint(2, 3, "slnt")})),
                       riffChunk("LIST", listBody("adtl", cat({riffChunk("ltxt", ltxtBody(1, 2)),
                                                               riffChunk("labl", lablBody(1, zText("Go")))}))),
                       riffChunk("LIST", listBody("INFO", cat({riffChunk("INAM", zText("Nm")), riffChunk("IART", zText("A"))}))),
                       riffChunk("smpl", smplBody({{1, 0, 0, 3, 0, 0}}, {9, 9, 9}))}))},
      {"wav_bext", taggedWave(riffChunk("bext", bextBody("D", "O", "R", "2024-01-02", "03:04:05", 7, text("A=PCM\r\n"))))},
      {"w64_tagged", taggedW64(cat({w64Chunk(kW64Summary, cat({le32(2), w64SummaryEntry("INAM", utf16({'W', 0x20AC})),
                                                               w64SummaryEntry("ICMT", utf16({'c'}))})),
                                    w64Chunk(kW64Markers, cat({le32(1), w64Marker(5, 1, -1, utf16({'m', 'k'}))}))}))},
      {"aiff_texts", aiffFile(cat({aiffChunk("COMM", commBody(1, 2, 16)), aiffChunk("NAME", text("name")),
                                   aiffChunk("AUTH", text("au")), aiffChunk("(c) ", text("cr")),
                                   aiffChunk("ANNO", text("note")), aiffChunk("SSND", ssndBody(Bytes(4, 0)))}))},
  };
}

inline Bytes seedFile(const std::string& name)
{
  for (const auto& seed : seedFiles())
    if (seed.first == name)
      return seed.second;
  return {};
}

// A memory file (a copy of the bytes) that keeps count of what the reader does and refuses to go
// on after too many steps, so a walk that never ends fails instead of
// hanging. A step back is a seek below the position reached.
class WatchedReader : public zan::CPosInputStream
{
public:
  static constexpr int kMaxSteps = 100000;

  explicit WatchedReader(Bytes bytes) : mBytes(std::move(bytes)), mInner(mBytes.data(), int32_t(mBytes.size())) {}

  [[nodiscard]] zan::CError* read(void* buffer, int32_t count) override
  {
    if (zan::CError* e = step())
      return e;
    reads.push_back(count);
    return mInner.read(buffer, count);
  }
  [[nodiscard]] zan::CError* skip(int32_t count) override
  {
    if (zan::CError* e = step())
      return e;
    return mInner.skip(count);
  }
  [[nodiscard]] zan::CError* getPosition(uint64_t& position) override { return mInner.getPosition(position); }
  [[nodiscard]] zan::CError* getSize(uint64_t& size) override { return mInner.getSize(size); }
  [[nodiscard]] zan::CError* setPosition(uint64_t position) override
  {
    if (zan::CError* e = step())
      return e;
    uint64_t at = 0;
    zan::CError::destroy(mInner.getPosition(at));
    seeks.push_back({at, position});
    return mInner.setPosition(position);
  }

  // Each read's count, and each seek as (position before, target).
  std::vector<int32_t> reads;
  std::vector<std::pair<uint64_t, uint64_t>> seeks;
  int steps = 0;
  bool exhausted = false;

private:
  zan::CError* step()
  {
    if (++steps <= kMaxSteps)
      return nullptr;
    exhausted = true;
    return ZAN_ERROR_NEW(zan::gEmptyString, "@zanstr_Test_step_Exhausted Too many steps.");
  }

  Bytes mBytes;
  zan::CMemoryReader mInner;
};

// The seeks of an open that go back: only the WAVE64 rewind to 0 before
// anything else, and the move to frame 0 after a successful open, may.
inline int backwardWalkSeeks(const WatchedReader& reader, bool opened)
{
  int back = 0;
  for (size_t i = 0; i < reader.seeks.size(); ++i) {
    const auto& seek = reader.seeks[i];
    if (seek.second >= seek.first)
      continue;
    const bool rewind = i == 0 && seek.second == 0;
    const bool toFrameZero = opened && i + 1 == reader.seeks.size();
    if (!rewind && !toFrameZero)
      ++back;
  }
  return back;
}

// Every frame of the audio file at path, one vector per channel, and its
// rate; nothing, and why set to the reader's message, when it does not read
// whole.
inline std::vector<std::vector<double>> readWholeFile(const std::string& path, double& rate, std::string& why)
{
  zan::CWaveFile file;
  std::vector<std::vector<double>> samples;
  zan::CError* e = file.openFile(zan::CString(path.c_str()));
  if (!e) {
    rate = file.sampleRate();
    samples.assign(size_t(file.channelCount()), std::vector<double>(size_t(file.frameCount())));
    std::vector<double*> targets;
    for (auto& channel : samples)
      targets.push_back(channel.data());
    uint32_t delivered = 0;
    if (file.frameCount() > 0)
      e = file.readSamples(targets.data(), uint32_t(file.frameCount()), delivered);
    if (!e && file.frameCount() > 0 && int64_t(delivered) != file.frameCount())
      e = ZAN_ERROR_NEW(zan::gEmptyString, "@zanstr_Test_readWholeFile_Short The file ends before its frames.");
  }
  if (e) {
    zan::CString text;
    zan::CError::takeText(e, text, false);
    const zan::CByteBuffer utf8 = text.toUTF8();
    why.assign(utf8.chars(), utf8.size());
    samples.clear();
  }
  return samples;
}

} // namespace zantest
