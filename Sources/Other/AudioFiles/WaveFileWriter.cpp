// CWaveFile: writing RIFF WAVE files (RF64 beyond 4 GiB) with their
// metadata, storing samples with dither, and copying format and metadata
// from a file read.

#include "Sources/Other/AudioFiles/WaveFile.h"

#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Core/Streams/ByteOrder.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zan {

namespace {

// Writes a RIFF WAVE file and the metadata that goes with it. createFile checks the format and
// opens either the path itself ("*") or a replacement file. It then writes the header, a 28-byte
// junk chunk, an optional bext chunk, fmt and an empty data header. writeSamples dithers planar
// double samples and packs them into a buffer of kBlockFrames frames, writing the buffer out
// whenever it fills. finishFile writes the remaining frames and the cue/adtl, INFO and smpl
// chunks. It then seeks back to patch the sizes, switching to RF64 with a ds64 chunk in the junk
// chunk's place when the file is too large, and commits the replacement. mWriting marks the span
// from createFile to finishFile or abandonFile.
constexpr uint16_t kWriteTagPCM = 1;
constexpr uint16_t kWriteTagFloat = 3;
constexpr uint16_t kWriteTagExtensible = 0xFFFE;
// A ds64 body: three 64-bit sizes as low and high words, plus a zero table count.
constexpr uint32_t kJunkBytes = 28;
// Any RIFF size above this is written as 0xFFFFFFFF, the value that sends readers to ds64.
constexpr uint64_t kMaxRiffSize = 0xFFFFFFFEu;

CError* writeU16(COutputStream& out, uint32_t value)
{
  const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
  if (CError* e = out.write(bytes, 2))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* writeU32(COutputStream& out, uint64_t value)
{
  // Only the low 32 bits are written. Callers pass the high half with a separate >> 32.
  const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  if (CError* e = out.write(bytes, 4))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

// A four-character code as its bytes.
CError* writeId(COutputStream& out, const char (&code)[5])
{
  // The literal includes a terminating zero, but only the four characters are written.
  if (CError* e = out.write(code, 4))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* writeZeroBytes(COutputStream& out, int64_t count)
{
  static const uint8_t kZeros[256] = {};
  // Zeros are written at most 256 bytes at a time: 600 writes 256, 256 and 88. A count of 0 or
  // less writes nothing.
  for (; count > 0; count -= int64_t(sizeof(kZeros)))
    if (CError* e = out.write(kZeros, int32_t(count < int64_t(sizeof(kZeros)) ? count : int64_t(sizeof(kZeros)))))
      return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

// A chunk whose body was built in memory: id, u32 size, body, pad byte.
CError* writeChunk(COutputStream& out, const char (&id)[5], const CWriteSeqBuffer& body)
{
  if (CError* e = writeId(out, id))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // The size excludes the pad byte. The pad keeps the next chunk on an even offset.
  if (CError* e = writeU32(out, body.getSize()))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = body.writeTo(&out))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (body.getSize() % 2 != 0)
    if (CError* e = writeZeroBytes(out, 1))
      return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

// A LIST chunk of the sub-chunks in items.
CError* writeList(COutputStream& out, const char (&type)[5], const CWriteSeqBuffer& items)
{
  if (CError* e = writeId(out, "LIST"))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // The 4 extra bytes are the list-type id written before the items.
  if (CError* e = writeU32(out, uint64_t(items.getSize()) + 4))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = writeId(out, type))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = items.writeTo(&out))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

// A frame position as written: 0 below 0, else at most the last frame (so
// in a file of no frames, 0xFFFFFFFF).
uint32_t clampToFrames(int64_t position, int64_t frames)
{
  if (position < 0)
    return 0;
  // For example, position 500 in a file of 100 frames is written as 99.
  return uint32_t(position < frames - 1 ? position : frames - 1);
}

// Sample stores: the clipped integer into the container, little-endian.
struct CStore8
{
  static constexpr int64_t kMin = -128;
  static constexpr int64_t kMax = 127;
  // Offset binary: -128..127 becomes 0..255.
  static void put(uint8_t* p, int64_t v) { p[0] = uint8_t(v + 128); }
};
struct CStore16
{
  static constexpr int64_t kMin = -32768;
  static constexpr int64_t kMax = 32767;
  static void put(uint8_t* p, int64_t v)
  {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
  }
};
struct CStore24
{
  static constexpr int64_t kMin = -8388608;
  static constexpr int64_t kMax = 8388607;
  static void put(uint8_t* p, int64_t v)
  {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
  }
};
struct CStore32
{
  static constexpr int64_t kMin = -2147483648LL;
  static constexpr int64_t kMax = 2147483647LL;
  static void put(uint8_t* p, int64_t v)
  {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
  }
};

// x scaled to steps of the real depth, plus triangular noise of one step
// (the difference of two uniform 32-bit values), rounded half away from
// zero, moved up to the container and clipped.
template <class Store>
void storeIntegers(CMokHash& state, const double* x, uint8_t* p, uint32_t stride, int32_t count, double scale,
                   uint32_t shift)
{
  // One step beyond each end of the real range: every value past it stores
  // the same limit, so clipping here, in double, leaves the stored results
  // alone and keeps the integer conversion defined for any finite value.
  const double top = scale;
  // Example: 16 real bits give scale 32768, so values range from -32769 to 32768, one step past
  // -32768..32767 at each end.
  const double bottom = -scale - 1.0;
  // With 20 real bits in a 24-bit container, the shift is 4 and each step is 16 in the stored
  // value.
  const int64_t factor = int64_t(1) << shift;
  // A local copy: stores through p could alias the state and force it
  // through memory at every step.
  CMokHash noise = state;
  for (int32_t i = 0; i < count; ++i, p += stride) {
    const uint64_t o = noise.step();
    // The low 32 bits minus the high 32 bits, divided by 2^32, lie between -1 and 1 and peak at 0.
    // For example, x = 0.5 at 16 bits gives 16384 plus this noise.
    double v = x[i] * scale + double(int64_t(o & 0xFFFFFFFFu) - int64_t(o >> 32)) * (1.0 / 4294967296.0);
    // NaN is the only value not equal to itself. Infinities are clipped by the next line.
    if (!(v == v))
      v = 0.0; // NaN
    v = std::min(std::max(v, bottom), top);
    // Half away from zero: truncating v ± 0.5 is floor(v + 0.5) above 0 and
    // -floor(0.5 - v) below, without a branch on the sign of noise.
    int64_t w = int64_t(v + std::copysign(0.5, v)) * factor;
    // Clipping is needed again after the container shift, which can push the top value past the
    // container's maximum.
    w = std::min(std::max(w, Store::kMin), Store::kMax);
    Store::put(p, w);
  }
  state = noise;
}

void storeFloats(const double* x, uint8_t* p, uint32_t stride, int32_t count)
{
  for (int32_t i = 0; i < count; ++i, p += stride) {
    // The float's bit pattern is stored as a 32-bit little-endian word.
    const float value = float(x[i]);
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    CStore32::put(p, int64_t(bits));
  }
}

void storeDoubles(const double* x, uint8_t* p, uint32_t stride, int32_t count)
{
  for (int32_t i = 0; i < count; ++i, p += stride) {
    uint64_t bits = 0;
    std::memcpy(&bits, &x[i], sizeof(bits));
    // The double's 8 bytes are written low byte first.
    for (int b = 0; b < 8; ++b)
      p[b] = uint8_t(bits >> (8 * b));
  }
}

} // namespace

// Lifecycle ----------------------------------------------------------------------

CWaveFile::~CWaveFile()
{
  // An unfinished file is closed and any replacement is dropped, so destroying the object never
  // commits it.
  abandonFile();
}

void CWaveFile::abandonFile()
{
  if (mWriting) {
    // The flag is cleared before closing, so later calls see no open file even if close fails.
    mWriting = 0;
    if (CError* e = mFileWriter.close()) {
      // The file goes anyway; the report is only worth a line.
      CError::print(e);
      CError::destroy(e);
    }
  }
  // Also a file whose headers failed.
  mReplacement.abandon();
}

// Format and metadata ------------------------------------------------------------

void CWaveFile::setFormat(double sampleRate, int32_t channels, uint32_t physicalBits, uint32_t realBits, bool isFloat,
                          uint64_t channelMask)
{
  mSampleRate = sampleRate;
  mChannelCount = channels;
  mPhysicalBits = physicalBits;
  mRealBits = realBits;
  mIsFloat = isFloat ? 1 : 0;
  mChannelMask = channelMask;
  // The product is computed in 64 bits. For example, 2 channels of 24 bits give 6. The format is
  // only checked later, by createFile.
  mBlockAlign = uint32_t(uint64_t(uint32_t(channels)) * physicalBits / 8);
}

void CWaveFile::copyFormat(const CWaveFile& other)
{
  mIsFloat = other.mIsFloat;
  mSampleRate = other.mSampleRate;
  mChannelCount = other.mChannelCount;
  mRealBits = other.mRealBits;
  // The block align is copied as it is, so it may be wider than channels times bits over 8.
  // checkWriteFormat only sets a lower bound.
  mBlockAlign = other.mBlockAlign;
  mPhysicalBits = other.mPhysicalBits;
  mChannelMask = other.mChannelMask;
}

void CWaveFile::copyInfo(const CWaveFile& other)
{
  mInfoName = other.mInfoName;
  mInfoAuthor = other.mInfoAuthor;
  mInfoCopyright = other.mInfoCopyright;
  mInfoComment = other.mInfoComment;
  mInfoSoftware = other.mInfoSoftware;
  mInfoOther = other.mInfoOther;
}

namespace {

bool isUsableRate(double rate)
{
  return std::isfinite(rate) && rate > 0.0;
}

} // namespace

void CWaveFile::copyMetadata(const CWaveFile& other)
{
  if (&other == this)
    return;
  // A file may give its rate as 0: positions then stay as they are.
  const bool convert = isUsableRate(mSampleRate) && isUsableRate(other.mSampleRate);
  // This reads this file's own rate, so set the format before calling this. For example, copying
  // from 48000 Hz into 44100 Hz turns position 48000 into 44100.
  const double factor = convert ? mSampleRate * (1.0 / other.mSampleRate) : 1.0;
  auto position = [&](int64_t value) { return convert ? roundHalfAwayToInt64(double(value) * factor) : value; };

  assignMarkers(other.mMarkers);
  for (CMarker* marker : mMarkers) {
    marker->position = position(marker->position);
    marker->blockStart = position(marker->blockStart);
    marker->sampleOffset = position(marker->sampleOffset);
    marker->length = position(marker->length);
  }
  // When other has no sampler or broadcast record, this file's own record is left as it is.
  if (other.mSampler) {
    CSamplerInfo* sampler = mSampler.create(*other.mSampler);
    for (int32_t i = 0; i < sampler->loopCount(); ++i) {
      sampler->loop(i).start = position(sampler->loop(i).start);
      sampler->loop(i).end = position(sampler->loop(i).end);
    }
  }
  if (other.mBroadcastInfo) {
    CBroadcastInfo* info = mBroadcastInfo.create(*other.mBroadcastInfo);
    if (convert) {
      // Unsigned: anything from 2^64 on saturates, as the positions do.
      const double value = roundHalfAway(double(info->timeReference) * mSampleRate / other.mSampleRate);
      info->timeReference = value >= 18446744073709551615.0 ? ~uint64_t(0) : uint64_t(value);
    }
  }
}

// Creating, writing, finishing ---------------------------------------------------

CError* CWaveFile::checkWriteFormat()
{
  // Channel counts from 1 to 256 are accepted.
  if (mChannelCount < 1 || mChannelCount > 256)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CWaveFile_createFile_ChannelCountError Unsupported channel count '%1'.",
                         CString::fromInt(mChannelCount));
  // The reader's depth tests, without claiming a format was read.
  const uint8_t hadFormat = mHasFormat;
  CError* depth = checkFormat();
  mHasFormat = hadFormat;
  if (depth)
    return ZAN_ERROR_PASS(depth, gEmptyString);
  const double rate = roundHalfAway(mSampleRate);
  // The rate must fit the fmt chunk's u32 field after rounding. NaN fails this comparison too.
  if (!(rate >= 1.0 && rate <= 4294967295.0))
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CWaveFile_createFile_SampleRateError Unsupported sample rate '%1'.",
                         CString::fromInt64(roundHalfAwayToInt64(mSampleRate)));
  // Narrower frames would have the samples of one frame overwrite the next.
  const uint32_t least = uint32_t(mChannelCount) * mPhysicalBits / 8;
  // The upper limit is the fmt chunk's 16-bit block-align field.
  if (mBlockAlign < least || mBlockAlign > 0xFFFF)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CWaveFile_createFile_BlockAlignError Unsupported block align '%1' for %2 channels of "
                         "%3 bits.",
                         CString::fromInt64(mBlockAlign), CString::fromInt(mChannelCount),
                         CString::fromInt64(mPhysicalBits));
  return nullptr;
}

CError* CWaveFile::createFile(const CString& path)
{
  // A file still being written is closed and its replacement dropped before anything new is
  // opened.
  abandonFile();
  if (CError* e = checkWriteFormat())
    return ZAN_ERROR_PASS(e, gEmptyString);
  // The path "*" is opened as given. Any other path is written through mReplacement and committed
  // by finishFile.
  const bool direct = path == "*";
  if (!direct)
    if (CError* e = mReplacement.begin(path))
      return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = direct ? mFileWriter.open(path, false) : mReplacement.openWriter(mFileWriter)) {
    mReplacement.abandon();
    return ZAN_ERROR_PASS(e, gEmptyString);
  }
  mWriting = 1;
  if (CError* e = writeHeaders()) {
    if (direct) {
      abandonFile();
    } else {
      // Kept until abandoned, so the caller can see how far it got (a
      // file-size limit); nothing more is written to it.
      mWriting = 0;
      CError::destroy(mFileWriter.close()); // the write's report is the one that counts
    }
    return ZAN_ERROR_PASS(e, gEmptyString);
  }
  return nullptr;
}

CError* CWaveFile::writeHeaders()
{
  // These flags describe the layout being written: RIFF, little-endian, unsigned 8-bit samples.
  mIsWave64 = 0;
  mIsLittleEndian = 1;
  mIsUnsigned8 = 1;
  COutputStream& out = mFileWriter;
  if (CError* e = writeId(out, "RIFF"))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // A zero placeholder that writeSizes overwrites at offset 4.
  if (CError* e = writeU32(out, 0))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = writeId(out, "WAVE"))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // Room for "ds64" should the file outgrow 32-bit sizes.
  if (CError* e = writeId(out, "junk"))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = writeU32(out, kJunkBytes))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = writeZeros(out, kJunkBytes))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (mBroadcastInfo) {
    // The line is appended each time headers are written, so a record reused for several files
    // gathers one line per file.
    addCodingHistory(*mBroadcastInfo);
    CWriteSeqBuffer body;
    if (CError* e = writeBWF(body, *mBroadcastInfo))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (CError* e = writeChunk(out, "bext", body))
      return ZAN_ERROR_PASS(e, gEmptyString);
  }
  if (CError* e = writeWAVEFormat())
    return ZAN_ERROR_PASS(e, gEmptyString);
  uint64_t at = 0;
  if (CError* e = mFileWriter.getPosition(at))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // The offset of the "data" id. writeSizes patches the size 4 bytes after it.
  mDataOffset = int64_t(at);
  mFramePos = 0;
  if (CError* e = writeId(out, "data"))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = writeU32(out, 0))
    return ZAN_ERROR_PASS(e, gEmptyString);

  const uint32_t bytes = mBlockAlign * kBlockFrames;
  if (mFrameBuffer.size() < bytes)
    mFrameBuffer.setSize(bytes);
  // Bytes after the samples of a wide frame are never stored: they stay 0.
  std::memset(mFrameBuffer.data(), 0, bytes);
  mBufferPos = 0;
  initDither();
  return nullptr;
}

CError* CWaveFile::writeWAVEFormat()
{
  COutputStream& out = mFileWriter;
  const bool extensible = mChannelMask != 0;
  const uint32_t rate = uint32_t(roundHalfAway(mSampleRate));
  if (CError* e = writeId(out, "fmt "))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = writeU32(out, extensible ? 40 : 16))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // Pairs of value and width in bytes, making the 16-byte basic format: tag, channels, rate, byte
  // rate, block align, bits.
  const uint32_t fields[][2] = {
      {extensible ? kWriteTagExtensible : mIsFloat ? kWriteTagFloat : kWriteTagPCM, 2},
      {uint32_t(mChannelCount), 2},
      {rate, 4},
      {uint32_t(uint64_t(mBlockAlign) * rate), 4}, // the low 32 bits: readers ignore it
      {mBlockAlign, 2},
      {mRealBits, 2},
  };
  for (const auto& field : fields)
    if (CError* e = field[1] == 2 ? writeU16(out, field[0]) : writeU32(out, field[0]))
      return ZAN_ERROR_PASS(e, gEmptyString);
  if (!extensible)
    return nullptr;
  // The extension size 22 makes the chunk 40 bytes: valid bits 2, channel mask 4, sub-format GUID
  // 16.
  if (CError* e = writeU16(out, 22))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = writeU16(out, mRealBits))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = writeU32(out, uint32_t(mChannelMask)))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = writeGUID(mIsFloat ? kSubFormatFloat : kSubFormatPCM))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

namespace {

CError* notWriting()
{
  return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CWaveFile_writeSamples_NotOpen No audio file is open for writing.");
}

} // namespace

CError* CWaveFile::writeSamples(const double* const* samples, int32_t count)
{
  // The frame buffer and the dither exist only between createFile and
  // finishFile.
  if (!mWriting)
    return notWriting();
  // Frames left from a failed write go first.
  if (mBufferPos == kBlockFrames)
    if (CError* e = flushFrames(kBlockFrames))
      return ZAN_ERROR_PASS(e, gEmptyString);
  // Samples are planar: samples[c] holds count frames for channel c. Each pass fills up to the
  // room left in the buffer.
  int32_t done = 0;
  while (done < count) {
    const int32_t room = int32_t(kBlockFrames - mBufferPos);
    const int32_t n = count - done < room ? count - done : room;
    // The first free frame in the buffer. Each channel writes into its own slot, stepping by
    // mBlockAlign.
    uint8_t* frame = mFrameBuffer.data() + size_t(mBufferPos) * mBlockAlign;
    for (int32_t c = 0; c < mChannelCount; ++c)
      storeSamples(c, samples[c] + done, frame, n);
    mBufferPos += uint32_t(n);
    done += n;
    // If this flush fails, the full buffer stays and the next call retries it first.
    if (mBufferPos == kBlockFrames)
      if (CError* e = flushFrames(kBlockFrames))
        return ZAN_ERROR_PASS(e, gEmptyString);
  }
  return nullptr;
}

CError* CWaveFile::flushFrames(uint32_t frames)
{
  // The frame count is advanced and the buffer emptied only after a successful write.
  if (CError* e = mFileWriter.write(mFrameBuffer.data(), int32_t(frames * mBlockAlign)))
    return ZAN_ERROR_PASS(e, gEmptyString);
  mFramePos += frames;
  mBufferPos = 0;
  return nullptr;
}

CError* CWaveFile::finishFile()
{
  if (!mWriting)
    return notWriting();
  if (mBufferPos > 0)
    if (CError* e = flushFrames(mBufferPos))
      return ZAN_ERROR_PASS(e, gEmptyString);
  const uint64_t dataSize = uint64_t(mBlockAlign) * uint64_t(mFramePos);
  // An odd data size, such as 8-bit mono with an odd frame count, gets one pad byte. The data size
  // itself excludes it.
  if (dataSize % 2 != 0)
    if (CError* e = writeZeros(mFileWriter, 1))
      return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = writeMarkerChunks())
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = writeInfoChunk())
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = writeSamplerChunk())
    return ZAN_ERROR_PASS(e, gEmptyString);
  // The write position after the last chunk is the file size.
  uint64_t fileSize = 0;
  if (CError* e = mFileWriter.getPosition(fileSize))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = writeSizes(mFileWriter, fileSize, mDataOffset, dataSize, uint64_t(mFramePos)))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = mFileWriter.close())
    return ZAN_ERROR_PASS(e, gEmptyString);
  // mWriting is cleared only here, so a failed finish leaves the file to abandonFile.
  mWriting = 0;
  // An empty temporary path means the file was opened directly, so there is nothing to commit.
  if (mReplacement.temporaryPath().isEmpty())
    return nullptr;
  if (CError* e = mReplacement.commit())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CWaveFile::writeSizes(CPosOutputStream& out, uint64_t fileSize, int64_t dataOffset, uint64_t dataSize,
                              uint64_t frames)
{
  // The RIFF size excludes the 8 bytes of the "RIFF" id and the size field.
  const uint64_t riffSize = fileSize - 8;
  const bool rf64 = riffSize > kMaxRiffSize;
  if (CError* e = out.setPosition(4))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = writeU32(out, rf64 ? 0xFFFFFFFFu : riffSize))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = out.setPosition(uint64_t(dataOffset) + 4))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = writeU32(out, rf64 ? 0xFFFFFFFFu : dataSize))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // In RF64, both size fields are 0xFFFFFFFF. The first id becomes "RF64" and the junk id at
  // offset 12 becomes "ds64".
  if (!rf64)
    return nullptr;
  if (CError* e = out.setPosition(0))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = writeId(out, "RF64"))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = out.setPosition(12))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = writeId(out, "ds64"))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // The ds64 size field (28), then the RIFF size, data size and frame count as low and high
  // halves, then a zero table count.
  const uint64_t words[] = {kJunkBytes,        riffSize, riffSize >> 32, dataSize, dataSize >> 32,
                            frames,            frames >> 32, 0};
  for (uint64_t word : words)
    if (CError* e = writeU32(out, word))
      return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

// Trailing chunks ---------------------------------------------------------------

CError* CWaveFile::writeMarkerChunks()
{
  if (mMarkers.isEmpty())
    return nullptr;
  COutputStream& out = mFileWriter;
  CWriteSeqBuffer items;
  // Each step runs only while e is null, so the first failure skips the rest and is returned.
  CError* e = writeU32(items, uint32_t(mMarkers.count()));
  for (int32_t i = 0; !e && i < mMarkers.count(); ++i) {
    const CMarker& marker = mMarkers[i];
    // A cue point of 24 bytes. The chunk start is 0, and block start and sample offset are
    // multiplied by the block align.
    const uint64_t fields[] = {marker.id,
                               clampToFrames(marker.position, mFramePos),
                               marker.chunkId,
                               0,
                               uint64_t(mBlockAlign) * uint64_t(marker.blockStart),
                               uint64_t(mBlockAlign) * uint64_t(marker.sampleOffset)};
    for (int f = 0; !e && f < 6; ++f)
      e = writeU32(items, fields[f]);
  }
  if (!e)
    e = writeChunk(out, "cue ", items);
  if (e)
    return ZAN_ERROR_PASS(e, gEmptyString);

  items.clear();
  bool regions = false;
  for (const CMarker* marker : mMarkers)
    regions = regions || marker->length > 0;
  // The region ltxt items go before the labels, in the same adtl list.
  for (int32_t i = 0; regions && !e && i < mMarkers.count(); ++i) {
    const CMarker& marker = mMarkers[i];
    if (marker.length == 0)
      continue;
    // A region without text: purpose "rgn ", country, language, dialect and
    // code page 0.
    const uint64_t fields[] = {20, marker.id, uint64_t(marker.length), makeBlockId("rgn "), 0, 0};
    e = writeId(items, "ltxt");
    for (int f = 0; !e && f < 6; ++f)
      e = writeU32(items, fields[f]);
  }
  for (int32_t i = 0; !e && i < mMarkers.count(); ++i) {
    const CMarker& marker = mMarkers[i];
    const int32_t length = marker.label.length();
    // Every marker gets a labl, even with an empty label. The size counts the id, the text and its
    // zero, but not the pad. For example, "ab" has size 7 and is written as 8 bytes.
    e = writeId(items, "labl");
    if (!e)
      e = writeU32(items, uint64_t(length) + 5);
    if (!e)
      e = writeU32(items, marker.id);
    // Wide labels give the low bytes of their units.
    if (!e)
      e = writeFixedString(items, marker.label, length + 1 + (length % 2 == 0 ? 1 : 0));
  }
  if (!e)
    e = writeList(out, "adtl", items);
  if (e)
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CWaveFile::writeInfoString(COutputStream& out, const CString& id, const CString& text)
{
  // Empty and wide texts are not written.
  if (text.isEmpty() || text.isWide())
    return nullptr;
  const int32_t length = text.length();
  // The id is written at width 4: a longer key is cut and a shorter one is filled with zeros.
  if (CError* e = writeFixedString(out, id, 4))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // For example, "Hi" has size 3 and is written as 4 bytes with the pad.
  if (CError* e = writeU32(out, uint64_t(length) + 1))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // The text, its zero, and a pad byte after an odd item.
  if (CError* e = writeFixedString(out, text, length + 1 + (length % 2 == 0 ? 1 : 0)))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CWaveFile::writeInfoChunk()
{
  CWriteSeqBuffer items;
  const struct
  {
    const char* id;
    const CString& text;
  } fields[] = {{"INAM", mInfoName},
                {"IENG", mInfoAuthor},
                {"ICOP", mInfoCopyright},
                {"ICMT", mInfoComment},
                {"ISFT", mInfoSoftware}};
  for (const auto& field : fields)
    if (CError* e = writeInfoString(items, CString(field.id), field.text))
      return ZAN_ERROR_PASS(e, gEmptyString);
  // Keys of mInfoOther follow the five named items, in the map's own order.
  for (const auto& item : mInfoOther)
    if (CError* e = writeInfoString(items, item.key, item.value))
      return ZAN_ERROR_PASS(e, gEmptyString);
  // No INFO list is written when every text was empty or wide.
  if (items.getSize() == 0)
    return nullptr;
  if (CError* e = writeList(mFileWriter, "INFO", items))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CWaveFile::writeSamplerChunk()
{
  if (!mSampler)
    return nullptr;
  const CSamplerInfo& info = *mSampler;
  CWriteSeqBuffer body;
  // Nine words, 36 bytes, the same layout readWAVEsmpl expects. Each field keeps only its low 32
  // bits.
  const uint64_t header[] = {info.manufacturer,  info.product,     info.samplePeriod,    info.midiUnityNote,
                             info.midiPitchFraction, info.smpteFormat, info.smpteOffset, uint64_t(info.loopCount()),
                             uint64_t(info.samplerDataSize())};
  CError* e = nullptr;
  for (uint64_t field : header)
    if (!e)
      e = writeU32(body, field);
  for (int32_t i = 0; !e && i < info.loopCount(); ++i) {
    const CSampleLoop& loop = info.loop(i);
    // Loop start and end are clamped to the frames actually written.
    const uint64_t fields[] = {loop.id, loop.type, clampToFrames(loop.start, mFramePos), clampToFrames(loop.end, mFramePos),
                               loop.fraction, loop.playCount};
    for (int f = 0; !e && f < 6; ++f)
      e = writeU32(body, fields[f]);
  }
  if (!e)
    e = body.write(info.samplerData(), info.samplerDataSize());
  if (!e)
    e = writeChunk(mFileWriter, "smpl", body);
  if (e)
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CWaveFile::writeBWF(COutputStream& out, const CBroadcastInfo& info) const
{
  const struct
  {
    const CString& text;
    int32_t width;
  } fields[] = {{info.description, 256},
                {info.originator, 32},
                {info.originatorReference, 32},
                {info.originationDate, 10},
                {info.originationTime, 8}};
  // The widths match the ones readWAVEbext uses, so the fixed part is 602 bytes.
  for (const auto& field : fields)
    if (CError* e = writeFixedString(out, field.text, field.width))
      return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = writeU32(out, info.timeReference))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = writeU32(out, info.timeReference >> 32))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // The layout written is version 1's, whatever the record says.
  if (CError* e = writeU16(out, 1))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = out.write(info.umid, 64))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // The record's reserved bytes are not written: zeros go in their place.
  if (CError* e = writeZeros(out, 190))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // The history is written at its own length, with no terminating zero. writeChunk pads an odd
  // total.
  if (CError* e = writeFixedString(out, info.codingHistory, info.codingHistory.length()))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

void CWaveFile::addCodingHistory(CBroadcastInfo& info) const
{
  CString& history = info.codingHistory;
  // For example, 48000 Hz, 24 bits, 2 channels and software "X" give
  // "A=PCM,F=48000,W=24,M=stereo,T=X" followed by CR LF.
  history.append("A=PCM,F=")
      .append(CString::fromInt64(roundHalfAwayToInt64(mSampleRate)))
      .append(",W=")
      .append(CString::fromInt64(mPhysicalBits))
      .append(",M=")
      .append(mChannelCount == 2 ? "stereo" : mChannelCount == 1 ? "mono" : "multi");
  if (!mInfoSoftware.isEmpty())
    history.append(",T=").append(mInfoSoftware);
  history.append("\r\n");
}

CError* CWaveFile::writeZeros(COutputStream& out, int32_t count)
{
  if (CError* e = writeZeroBytes(out, count))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CWaveFile::writeFixedString(COutputStream& out, const CString& text, int32_t width)
{
  // Exactly width bytes are written: the text is cut at width or filled with zeros after it. For
  // example, "abc" at width 8 becomes 3 bytes and 5 zeros.
  const int32_t length = text.length() < width ? text.length() : width;
  if (!text.isWide()) {
    if (CError* e = out.write(text.narrow(), length))
      return ZAN_ERROR_PASS(e, gEmptyString);
  } else {
    // Wide text gives the low byte of each unit, in batches of 256.
    uint8_t bytes[256];
    for (int32_t at = 0; at < length; at += int32_t(sizeof(bytes))) {
      const int32_t n = length - at < int32_t(sizeof(bytes)) ? length - at : int32_t(sizeof(bytes));
      for (int32_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(text.unitAt(at + i));
      if (CError* e = out.write(bytes, n))
        return ZAN_ERROR_PASS(e, gEmptyString);
    }
  }
  if (CError* e = writeZeroBytes(out, int64_t(width) - length))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

// Dither and storing ------------------------------------------------------------

void CWaveFile::initDither()
{
  // Float output is written without dither.
  if (mIsFloat)
    return;
  // For example, 24 real bits give a scale of 8388608. The shift is the container's bits minus the
  // real ones.
  mDitherScale = double(uint64_t(1) << (mRealBits - 1));
  mDitherShift = mPhysicalBits - mRealBits;
  mDitherStates.clear();
  // One noise state per channel keeps each channel's sequence going from call to call.
  for (int32_t c = 0; c < mChannelCount; ++c)
    mDitherStates.add(CMokHash{})->startFromProcessSeed();
}

void CWaveFile::storeSamples(int32_t channel, const double* samples, uint8_t* frame, int32_t count)
{
  // The byte where this channel starts within a frame. For example, channel 1 of 24-bit samples
  // starts at offset 3.
  uint8_t* first = frame + size_t(mPhysicalBits) * size_t(channel) / 8;
  if (mIsFloat) {
    // A 32-bit container holds floats. Any other float width is written as doubles.
    if (mPhysicalBits == 32)
      storeFloats(samples, first, mBlockAlign, count);
    else
      storeDoubles(samples, first, mBlockAlign, count);
    return;
  }
  CMokHash& noise = mDitherStates[channel];
  switch (mPhysicalBits) {
  case 8:
    storeIntegers<CStore8>(noise, samples, first, mBlockAlign, count, mDitherScale, mDitherShift);
    break;
  case 16:
    storeIntegers<CStore16>(noise, samples, first, mBlockAlign, count, mDitherScale, mDitherShift);
    break;
  case 24:
    storeIntegers<CStore24>(noise, samples, first, mBlockAlign, count, mDitherScale, mDitherShift);
    break;
  default:
    storeIntegers<CStore32>(noise, samples, first, mBlockAlign, count, mDitherScale, mDitherShift);
    break;
  }
}

} // namespace zan
