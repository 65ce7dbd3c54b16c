#include "Sources/Other/AudioFiles/WaveFile.h"

#include "Sources/Core/Streams/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace zan {

namespace {

constexpr uint32_t kRIFF = makeBlockId("RIFF");
constexpr uint32_t kRF64 = makeBlockId("RF64");
constexpr uint32_t kFORM = makeBlockId("FORM");
constexpr uint32_t kLowerRiff = makeBlockId("riff");
constexpr uint32_t kWAVE = makeBlockId("WAVE");
constexpr uint32_t kAIFF = makeBlockId("AIFF");
constexpr uint32_t kAIFC = makeBlockId("AIFC");
constexpr uint32_t kFmt = makeBlockId("fmt ");
constexpr uint32_t kDs64 = makeBlockId("ds64");
constexpr uint32_t kData = makeBlockId("data");
constexpr uint32_t kBext = makeBlockId("bext");
constexpr uint32_t kCOMM = makeBlockId("COMM");
constexpr uint32_t kSSND = makeBlockId("SSND");
constexpr uint32_t kLIST = makeBlockId("LIST");
constexpr uint32_t kCue = makeBlockId("cue ");
constexpr uint32_t kSmpl = makeBlockId("smpl");
constexpr uint32_t kNAME = makeBlockId("NAME");
constexpr uint32_t kAUTH = makeBlockId("AUTH");
constexpr uint32_t kCopyright = makeBlockId("(c) ");
constexpr uint32_t kANNO = makeBlockId("ANNO");

constexpr uint16_t kTagPCM = 1;
constexpr uint16_t kTagFloat = 3;
constexpr uint16_t kTagExtensible = 0xFFFE;

// Past this many bytes of positions no stream exists; a budget from a 64-bit
// size is held below it so chunk ends computed from it cannot overflow.
constexpr int64_t kMaxStreamBytes = int64_t(1) << 62;

const CWaveFile::CGUID kWave64File = {0x66666972, 0x912E, 0x11CF, {0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00}};
const CWaveFile::CGUID kWave64Wave = {0x65766177, 0xACF3, 0x11D3, {0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};

CError* readU16BE(CInputStream& input, uint16_t& value)
{
  uint8_t b[2];
  if (CError* e = input.read(b, 2))
    return ZAN_ERROR_PASS(e, gEmptyString);
  value = loadU16BE(b);
  return nullptr;
}

int64_t addSaturated(int64_t a, int64_t b)
{
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum))
    return sum;
  return b < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

CString numberOf(uint32_t value)
{
  return CString::fromInt64(int64_t(value));
}

// Sample decoders: one stored sample to a double. The integer scales depend
// on the container width; narrower samples sit left-aligned in it.
constexpr double kScale8 = 0.0078125;
constexpr double kScale16 = 1.0 / 32768.0;
constexpr double kScale32 = 1.0 / 2147483648.0;

template <bool Little>
uint32_t load32(const uint8_t* p)
{
  return Little ? loadU32LE(p) : loadU32BE(p);
}

struct CUnsigned8
{
  static double get(const uint8_t* p) { return double(int32_t(p[0]) - 128) * kScale8; }
};
struct CSigned8
{
  static double get(const uint8_t* p) { return double(int8_t(p[0])) * kScale8; }
};
template <bool Little>
struct CInt16
{
  static double get(const uint8_t* p) { return double(int16_t(Little ? loadU16LE(p) : loadU16BE(p))) * kScale16; }
};
// 24 bits are read into the top of 32, where the 32-bit scale gives the
// same value as the 24-bit one.
template <bool Little>
struct CInt24
{
  static double get(const uint8_t* p)
  {
    const uint32_t top = Little ? uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24
                                : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8;
    return double(int32_t(top)) * kScale32;
  }
};
template <bool Little>
struct CInt32
{
  static double get(const uint8_t* p) { return double(int32_t(load32<Little>(p))) * kScale32; }
};
template <bool Little>
struct CFloat32
{
  static double get(const uint8_t* p)
  {
    const uint32_t bits = load32<Little>(p);
    float v;
    std::memcpy(&v, &bits, sizeof(v));
    return double(v);
  }
};
template <bool Little>
struct CFloat64
{
  static double get(const uint8_t* p)
  {
    const uint64_t bits = uint64_t(load32<Little>(p + (Little ? 4 : 0))) << 32 | load32<Little>(p + (Little ? 0 : 4));
    double v;
    std::memcpy(&v, &bits, sizeof(v));
    return v;
  }
};

using ConvertRun = void (*)(const uint8_t* source, uint32_t stride, double* target, uint32_t count);

template <class Decoder>
void convertRun(const uint8_t* source, uint32_t stride, double* target, uint32_t count)
{
  for (uint32_t i = 0; i < count; ++i, source += stride)
    target[i] = Decoder::get(source);
}

template <template <bool> class Decoder>
ConvertRun runFor(bool little)
{
  return little ? convertRun<Decoder<true>> : convertRun<Decoder<false>>;
}

} // namespace

const CWaveFile::CGUID CWaveFile::kSubFormatPCM = {0x00000001, 0x0000, 0x0010,
                                                   {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const CWaveFile::CGUID CWaveFile::kSubFormatFloat = {0x00000003, 0x0000, 0x0010,
                                                     {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

bool CWaveFile::isGUIDEqual(const CGUID& a, const CGUID& b)
{
  return std::memcmp(&a, &b, sizeof(CGUID)) == 0;
}

// Opening and the container walks -------------------------------------------

CError* CWaveFile::openFile(const CString& path)
{
  if (CError* e = mFileReader.open(path, false))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = openFile(&mFileReader))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CWaveFile::openFile(CPosInputStream* input)
{
  mInput = input;
  mReadable = 0;
  mIsWave64 = 0;
  mHasFormat = 0;
  mHasData = 0;
  mIsRF64 = 0;
  mNeedsDS64 = 0;
  mIsLittleEndian = 1;
  mIsUnsigned8 = 1;

  uint32_t magic = 0;
  if (CError* e = input->readU32LE(magic))
    return ZAN_ERROR_PASS(e, gEmptyString);
  int64_t budget = 0;
  if (magic == kRIFF || magic == kRF64) {
    uint32_t riffSize = 0;
    if (CError* e = input->readU32LE(riffSize))
      return ZAN_ERROR_PASS(e, gEmptyString);
    budget = riffSize;
    mStreamPos = 8;
    mIsRF64 = magic == kRF64 ? 1 : 0;
    mNeedsDS64 = mIsRF64 && riffSize == 0xFFFFFFFFu ? 1 : 0;
    mHasDS64 = 0;
    if (CError* e = readWAVE(budget))
      return ZAN_ERROR_PASS(e, gEmptyString);
  } else if (magic == kFORM) {
    uint32_t formSize = 0;
    if (CError* e = input->readU32BE(formSize))
      return ZAN_ERROR_PASS(e, gEmptyString);
    budget = formSize;
    mStreamPos = 8;
    mIsLittleEndian = !mIsLittleEndian;
    mIsUnsigned8 = 0;
    if (CError* e = readAIFF(budget))
      return ZAN_ERROR_PASS(e, gEmptyString);
  } else if (magic == kLowerRiff) {
    if (CError* e = input->setPosition(0))
      return ZAN_ERROR_PASS(e, gEmptyString);
    CGUID form;
    if (CError* e = readGUID(form))
      return ZAN_ERROR_PASS(e, gEmptyString);
    // Another GUID is no file we know: it fails below with nothing read.
    if (isGUIDEqual(form, kWave64File)) {
      uint64_t fileSize = 0;
      if (CError* e = readU64LE(fileSize))
        return ZAN_ERROR_PASS(e, gEmptyString);
      // Sizes below the header or of 2^63 and more come out negative and
      // fail at the first budget test.
      budget = int64_t(fileSize - 24);
      mStreamPos = 24;
      mIsWave64 = 1;
      if (CError* e = readWAVE(budget))
        return ZAN_ERROR_PASS(e, gEmptyString);
    }
  } else {
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CWaveFile_openFile_UnrecognizedFileType Unrecognized file type '%1'.",
                         numberOf(magic));
  }

  if (!mHasFormat || !mHasData)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CWaveFile_openFile_InvalidFile File lacks recognized PCM sound data.");
  // checkFormat accepted the last format chunk, so blockAlign is at least 1.
  // Cue points give bytes; markers hold frames.
  for (CMarker* marker : mMarkers) {
    marker->blockStart /= int64_t(mBlockAlign);
    marker->sampleOffset /= int64_t(mBlockAlign);
  }
  mFrameCount = mDataSize / int64_t(mBlockAlign);
  mReadable = 1;
  if (CError* e = setSamplePos(0)) {
    mReadable = 0;
    return ZAN_ERROR_PASS(e, gEmptyString);
  }
  return nullptr;
}

CError* CWaveFile::readWAVE(int64_t& budget)
{
  const int64_t entryBudget = budget;
  if (mIsWave64) {
    if (CError* e = checkDataLeft(budget, 16))
      return ZAN_ERROR_PASS(e, gEmptyString);
    CGUID form;
    if (CError* e = readGUID(form))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (!isGUIDEqual(form, kWave64Wave))
      return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CWaveFile_readWAVE_InvalidHeader Invalid WAVE64 header.");
    mStreamPos += 16;
  } else {
    uint32_t form = 0;
    if (CError* e = readFormType(budget, form))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (form != kWAVE)
      return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CWaveFile_readWAVE_InvalidHeader Invalid WAVE header ('%1').",
                           numberOf(form));
  }

  while (budget >= chunkHeaderBytes()) {
    uint64_t id = 0;
    int64_t size = 0;
    int64_t chunkEnd = 0;
    if (CError* e = readChunkHeader(budget, id, size, chunkEnd, false))
      return ZAN_ERROR_PASS(e, gEmptyString);
    switch (id) {
    case kFmt:
      if (CError* e = readWAVEFormat(size))
        return ZAN_ERROR_PASS(e, gEmptyString);
      break;
    case kDs64: {
      int64_t riffSize = 0;
      if (CError* e = readWAVEds64(size, riffSize, mDataSize))
        return ZAN_ERROR_PASS(e, gEmptyString);
      mHasDS64 = 1;
      if (mNeedsDS64) {
        // From here the budget counts from the 64-bit RIFF size. Sizes
        // from the file may be anything: the sum saturates, and what the
        // walk may still address stays within kMaxStreamBytes.
        int64_t delta = 0;
        if (__builtin_sub_overflow(riffSize, entryBudget, &delta))
          delta = std::numeric_limits<int64_t>::min();
        budget = addSaturated(budget, delta);
        if (budget > kMaxStreamBytes - mStreamPos)
          budget = kMaxStreamBytes - mStreamPos;
      }
      break;
    }
    case kData:
      mDataOffset = mStreamPos;
      mDataSize = size;
      mHasData = 1;
      break;
    case kLIST:
      if (CError* e = readWAVELIST(size))
        return ZAN_ERROR_PASS(e, gEmptyString);
      break;
    case kCue:
      if (CError* e = readWAVEcue(size))
        return ZAN_ERROR_PASS(e, gEmptyString);
      break;
    case kSmpl:
      if (CError* e = readWAVEsmpl(size))
        return ZAN_ERROR_PASS(e, gEmptyString);
      break;
    case kBext:
      if (CError* e = readWAVEbext(size))
        return ZAN_ERROR_PASS(e, gEmptyString);
      break;
    case kChunkWave64Summary:
      if (CError* e = readWAVE64SummaryList(size))
        return ZAN_ERROR_PASS(e, gEmptyString);
      break;
    case kChunkWave64Markers:
      if (CError* e = readWAVE64Markers(size))
        return ZAN_ERROR_PASS(e, gEmptyString);
      break;
    default:
      // Chunks without a reader here are passed over.
      break;
    }
    if (CError* e = moveToChunkEnd(budget, chunkEnd))
      return ZAN_ERROR_PASS(e, gEmptyString);
  }
  if (mNeedsDS64 && !mHasDS64)
    mHasFormat = 0;
  return nullptr;
}

CError* CWaveFile::moveToChunkEnd(int64_t budget, int64_t chunkEnd)
{
  mStreamPos = chunkEnd;
  if (budget < chunkHeaderBytes())
    return nullptr;
  // A chunk that claims more than the stream holds ends the walk at the
  // stream's end, so the next header fails as a damaged tail whether the
  // reader may be placed beyond its end (a file) or not (memory).
  uint64_t target = uint64_t(chunkEnd);
  uint64_t size = 0;
  if (CError* e = mInput->getSize(size))
    CError::destroy(e); // a stream that cannot tell is placed where the chunk ends
  else if (target > size)
    target = size;
  if (CError* e = mInput->setPosition(target))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CWaveFile::readFormType(int64_t& budget, uint32_t& form)
{
  if (CError* e = checkDataLeft(budget, 4))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = mInput->readU32LE(form))
    return ZAN_ERROR_PASS(e, gEmptyString);
  mStreamPos += 4;
  return nullptr;
}

CError* CWaveFile::readChunkHeader(int64_t& budget, uint64_t& id, int64_t& size, int64_t& chunkEnd, bool padCheck)
{
  if (mIsWave64) {
    if (CError* e = checkDataLeft(budget, 24))
      return ZAN_ERROR_PASS(e, gEmptyString);
    CGUID guid;
    if (CError* e = readGUID(guid))
      return ZAN_ERROR_PASS(e, gEmptyString);
    uint64_t chunkSize = 0;
    if (CError* e = readU64LE(chunkSize))
      return ZAN_ERROR_PASS(e, gEmptyString);
    mStreamPos += 24;
    // A size below the header's 24 bytes comes out negative and is refused,
    // so the chunk cannot end before its header.
    size = int64_t(chunkSize - 24);
    if (CError* e = checkDataLeft(budget, size))
      return ZAN_ERROR_PASS(e, gEmptyString);
    chunkEnd = mStreamPos + size;
    // Chunks start on multiples of 8. Writers that leave the alignment
    // bytes out after the last chunk are common: they are taken only as far
    // as the file holds them, and then no further chunk fits.
    if (size % 8 != 0) {
      const int64_t pad = std::min<int64_t>(8 - size % 8, budget);
      if (CError* e = checkDataLeft(budget, pad))
        return ZAN_ERROR_PASS(e, gEmptyString);
      chunkEnd += pad;
    }
    // The chunks the walk knows, by the ids of the WAVE family.
    static const struct
    {
      CGUID guid;
      uint64_t id;
    } kKnown[] = {
        {{0x20746D66, 0xACF3, 0x11D3, {0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}}, kFmt},
        {{0x61746164, 0xACF3, 0x11D3, {0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}}, kData},
        {{0x74786562, 0xACF3, 0x11D3, {0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}}, kBext},
        {{0x925F94BC, 0x525A, 0x11D2, {0x86, 0xDC, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}}, kChunkWave64Summary},
        {{0xABF76256, 0x392D, 0x11D2, {0x86, 0xC7, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}}, kChunkWave64Markers},
    };
    id = 0;
    for (const auto& known : kKnown)
      if (isGUIDEqual(guid, known.guid))
        id = known.id;
    return nullptr;
  }

  if (CError* e = checkDataLeft(budget, 8))
    return ZAN_ERROR_PASS(e, gEmptyString);
  uint32_t chunkId = 0;
  uint32_t chunkSize = 0;
  if (CError* e = mInput->readU32LE(chunkId))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = mInput->readU32LE(chunkSize))
    return ZAN_ERROR_PASS(e, gEmptyString);
  id = chunkId;
  size = chunkSize;
  if (mNeedsDS64 && chunkId == kData) {
    if (!mHasDS64)
      return ZAN_ERROR_NEW(gEmptyString,
                           "@zanstr_CWaveFile_readWAVE_DS64ChunkNotFound The required 'ds64' chunk not found when "
                           "loading sample data.");
    size = mDataSize;
  }
  if (CError* e = takeChunkBody(budget, size, chunkEnd, padCheck))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CWaveFile::takeChunkBody(int64_t& budget, int64_t size, int64_t& chunkEnd, bool padCheck)
{
  mStreamPos += 8;
  // Tested before the end is computed: a data size from "ds64" may be
  // anything.
  if (CError* e = checkDataLeft(budget, size))
    return ZAN_ERROR_PASS(e, gEmptyString);
  chunkEnd = mStreamPos + size;
  if (size % 2 != 0) {
    // A missing pad byte after the last chunk is common; only the LIST
    // walk insists on it.
    if (padCheck)
      if (CError* e = checkDataLeft(budget, 1))
        return ZAN_ERROR_PASS(e, gEmptyString);
    chunkEnd += 1;
  }
  return nullptr;
}

CError* CWaveFile::readAIFF(int64_t& budget)
{
  uint32_t formType = 0;
  if (CError* e = readFormType(budget, formType))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (formType != kAIFF && formType != kAIFC)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CWaveFile_readAIFF_InvalidHeader Invalid AIFF header ('%1').",
                         numberOf(formType));

  while (budget >= chunkHeaderBytes()) {
    uint32_t id = 0;
    int64_t size = 0;
    int64_t chunkEnd = 0;
    // A damaged tail does not spoil the chunks read before it.
    if (CError* e = readAIFFChunkHeader(budget, id, size, chunkEnd, false)) {
      CError::destroy(e);
      return nullptr;
    }
    switch (id) {
    case kCOMM:
      if (CError* e = readAIFFFormat(size, formType))
        return ZAN_ERROR_PASS(e, gEmptyString);
      break;
    case kSSND: {
      int64_t chunkBudget = size;
      if (CError* e = checkDataLeft(chunkBudget, 8))
        return ZAN_ERROR_PASS(e, gEmptyString);
      uint32_t offset = 0;
      if (CError* e = mInput->readU32BE(offset))
        return ZAN_ERROR_PASS(e, gEmptyString);
      // The samples start inside the chunk: a larger offset would give a
      // negative data size.
      if (CError* e = checkDataLeft(chunkBudget, int64_t(offset)))
        return ZAN_ERROR_PASS(e, gEmptyString);
      // Samples that would start beyond the stream's end are none: a file
      // may be placed there and a memory stream not, so memory and files
      // would answer apart.
      uint64_t streamSize = 0;
      if (CError* e = mInput->getSize(streamSize))
        CError::destroy(e);
      else if (uint64_t(mStreamPos) + offset + 8 > streamSize)
        break;
      mDataOffset = mStreamPos + int64_t(offset) + 8;
      mDataSize = size - 8 - int64_t(offset);
      mHasData = 1;
      break;
    }
    case kNAME:
    case kAUTH:
    case kCopyright:
    case kANNO: {
      CString& field = id == kNAME ? mInfoName : id == kAUTH ? mInfoAuthor : id == kCopyright ? mInfoCopyright : mInfoComment;
      if (CError* e = readFixedString(field, uint32_t(size)))
        return ZAN_ERROR_PASS(e, gEmptyString);
      break;
    }
    default:
      break;
    }
    if (CError* e = moveToChunkEnd(budget, chunkEnd))
      return ZAN_ERROR_PASS(e, gEmptyString);
  }
  return nullptr;
}

CError* CWaveFile::readAIFFChunkHeader(int64_t& budget, uint32_t& id, int64_t& size, int64_t& chunkEnd, bool padCheck)
{
  if (CError* e = checkDataLeft(budget, 8))
    return ZAN_ERROR_PASS(e, gEmptyString);
  uint32_t chunkSize = 0;
  if (CError* e = mInput->readU32LE(id))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = mInput->readU32BE(chunkSize))
    return ZAN_ERROR_PASS(e, gEmptyString);
  size = chunkSize;
  if (CError* e = takeChunkBody(budget, size, chunkEnd, padCheck))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CWaveFile::readGUID(CGUID& guid)
{
  if (CError* e = mInput->readU32LE(guid.data1))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = mInput->readU16LE(guid.data2))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = mInput->readU16LE(guid.data3))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = mInput->read(guid.data4, 8))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CWaveFile::readU64LE(uint64_t& value)
{
  uint32_t low = 0;
  uint32_t high = 0;
  if (CError* e = mInput->readU32LE(low))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = mInput->readU32LE(high))
    return ZAN_ERROR_PASS(e, gEmptyString);
  value = uint64_t(high) << 32 | low;
  return nullptr;
}

CError* CWaveFile::writeGUID(const CGUID& guid)
{
  const uint8_t data1[4] = {uint8_t(guid.data1), uint8_t(guid.data1 >> 8), uint8_t(guid.data1 >> 16),
                            uint8_t(guid.data1 >> 24)};
  const uint8_t data2[2] = {uint8_t(guid.data2), uint8_t(guid.data2 >> 8)};
  const uint8_t data3[2] = {uint8_t(guid.data3), uint8_t(guid.data3 >> 8)};
  if (CError* e = mFileWriter.write(data1, 4))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = mFileWriter.write(data2, 2))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = mFileWriter.write(data3, 2))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = mFileWriter.write(guid.data4, 8))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

// Format chunks ----------------------------------------------------------------

CError* CWaveFile::readWAVEFormat(int64_t size)
{
  int64_t budget = size;
  if (CError* e = checkDataLeft(budget, 14))
    return ZAN_ERROR_PASS(e, gEmptyString);
  uint16_t tag = 0;
  uint16_t channels = 0;
  if (CError* e = mInput->readU16LE(tag))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = mInput->readU16LE(channels))
    return ZAN_ERROR_PASS(e, gEmptyString);
  mChannelCount = channels;
  // Tested before the tag: the division below needs channels.
  if (channels < 1 || channels > 256)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CWaveFile_readWAVEFormat_ChannelCountError Unsupported channel count '%1'.",
                         CString::fromInt(channels));
  uint32_t rate = 0;
  uint32_t bytesPerSecond = 0;
  uint16_t align = 0;
  if (CError* e = mInput->readU32LE(rate))
    return ZAN_ERROR_PASS(e, gEmptyString);
  mSampleRate = double(rate);
  if (CError* e = mInput->readU32LE(bytesPerSecond))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = mInput->readU16LE(align))
    return ZAN_ERROR_PASS(e, gEmptyString);
  mBlockAlign = align;
  mPhysicalBits = mBlockAlign * 8 / uint32_t(channels);

  uint16_t bits = 0;
  switch (tag) {
  case kTagExtensible: {
    if (CError* e = checkDataLeft(budget, 2))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (CError* e = mInput->readU16LE(bits))
      return ZAN_ERROR_PASS(e, gEmptyString);
    mRealBits = bits;
    if (bits == 0)
      return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CWaveFile_readWAVEFormat_WaveExtError Unsupported extensible WAVE format.");
    if (CError* e = checkDataLeft(budget, 2))
      return ZAN_ERROR_PASS(e, gEmptyString);
    uint16_t extension = 0;
    if (CError* e = mInput->readU16LE(extension))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (extension < 22)
      return ZAN_ERROR_NEW(gEmptyString,
                           "@zanstr_CWaveFile_readWAVEFormat_WaveExtErrorSize Unsupported extensible WAVE format (block "
                           "size '%1').",
                           CString::fromInt(extension));
    if (CError* e = checkDataLeft(budget, 22))
      return ZAN_ERROR_PASS(e, gEmptyString);
    uint16_t validBits = 0;
    uint32_t mask = 0;
    CGUID subFormat;
    if (CError* e = mInput->readU16LE(validBits))
      return ZAN_ERROR_PASS(e, gEmptyString);
    mRealBits = validBits;
    if (CError* e = mInput->readU32LE(mask))
      return ZAN_ERROR_PASS(e, gEmptyString);
    mChannelMask = mask;
    if (CError* e = readGUID(subFormat))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (isGUIDEqual(subFormat, kSubFormatPCM))
      mIsFloat = 0;
    else if (isGUIDEqual(subFormat, kSubFormatFloat))
      mIsFloat = 1;
    else
      return ZAN_ERROR_NEW(gEmptyString,
                           "@zanstr_CWaveFile_readWAVEFormat_WaveExtFmtError Unsupported extensible WAVE format.");
    break;
  }
  case kTagFloat:
  case kTagPCM:
    if (CError* e = checkDataLeft(budget, 2))
      return ZAN_ERROR_PASS(e, gEmptyString);
    mIsFloat = tag == kTagFloat ? 1 : 0;
    mChannelMask = 0;
    if (CError* e = mInput->readU16LE(bits))
      return ZAN_ERROR_PASS(e, gEmptyString);
    mRealBits = bits;
    break;
  default:
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CWaveFile_readWAVEFormat_TagError Unsupported format tag '%1'.",
                         CString::fromInt(tag));
  }
  if (CError* e = checkFormat())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CWaveFile::readWAVEds64(int64_t size, int64_t& riffSize, int64_t& dataSize)
{
  int64_t budget = size;
  if (CError* e = checkDataLeft(budget, 16))
    return ZAN_ERROR_PASS(e, gEmptyString);
  uint32_t words[4] = {};
  for (uint32_t& word : words)
    if (CError* e = mInput->readU32LE(word))
      return ZAN_ERROR_PASS(e, gEmptyString);
  // Sizes of 2^63 and more come out negative: the budget refuses them.
  riffSize = int64_t(uint64_t(words[1]) << 32 | words[0]);
  dataSize = int64_t(uint64_t(words[3]) << 32 | words[2]);
  return nullptr;
}

CError* CWaveFile::readAIFFFormat(int64_t size, uint32_t formType)
{
  int64_t budget = size;
  if (CError* e = checkDataLeft(budget, 18))
    return ZAN_ERROR_PASS(e, gEmptyString);
  uint16_t channels = 0;
  if (CError* e = readU16BE(*mInput, channels))
    return ZAN_ERROR_PASS(e, gEmptyString);
  mChannelCount = channels;
  if (channels < 1 || channels > 256)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CWaveFile_readAIFFFormat_ChannelCountError Unsupported channel count '%1'.",
                         CString::fromInt(channels));
  uint32_t frames = 0;
  uint16_t sampleSize = 0;
  if (CError* e = mInput->readU32BE(frames))
    return ZAN_ERROR_PASS(e, gEmptyString);
  mFrameCount = frames;
  if (CError* e = readU16BE(*mInput, sampleSize))
    return ZAN_ERROR_PASS(e, gEmptyString);
  mRealBits = sampleSize;
  if (CError* e = mInput->readFloat80BE(mSampleRate))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (sampleSize != 8 && sampleSize != 16 && sampleSize != 24 && sampleSize != 32 && sampleSize != 64)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CWaveFile_readAIFFFormat_UnsupportedBitFormat Unsupported AIFF file format, bits %1.",
                         CString::fromInt(sampleSize));
  mPhysicalBits = sampleSize;
  mBlockAlign = uint32_t(sampleSize) * uint32_t(channels) / 8;
  mIsFloat = 0;
  mChannelMask = 0;
  if (formType == kAIFC) {
    if (CError* e = checkDataLeft(budget, 4))
      return ZAN_ERROR_PASS(e, gEmptyString);
    uint32_t compression = 0;
    if (CError* e = mInput->readU32LE(compression))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (compression == makeBlockId("sowt"))
      mIsLittleEndian = !mIsLittleEndian;
    else if (compression == makeBlockId("fl32") || compression == makeBlockId("FL32") || compression == makeBlockId("fl64"))
      mIsFloat = 1;
    else if (compression != makeBlockId("NONE"))
      return ZAN_ERROR_NEW(gEmptyString,
                           "@zanstr_CWaveFile_readAIFFFormat_UnsupportedFormat Unsupported AIFF file format.");
  }
  if (CError* e = checkFormat())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CWaveFile::checkFormat()
{
  if (!mIsFloat) {
    if (mPhysicalBits != 8 && mPhysicalBits != 16 && mPhysicalBits != 24 && mPhysicalBits != 32)
      return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CWaveFile_checkFormat_BitDepthError Unsupported physical bit depth '%1'.",
                           numberOf(mPhysicalBits));
    if (mRealBits < 1 || mRealBits > 32 || mRealBits > mPhysicalBits)
      return ZAN_ERROR_NEW(gEmptyString,
                           "@zanstr_CWaveFile_checkFormat_RealBitDepthError Unsupported real bit depth '%1' (physical "
                           "'%2').",
                           numberOf(mRealBits), numberOf(mPhysicalBits));
  } else {
    if (mRealBits != 32 && mRealBits != 64)
      return ZAN_ERROR_NEW(gEmptyString,
                           "@zanstr_CWaveFile_checkFormat_BitDepthIEEEError Unsupported IEEE floating point bit depth "
                           "'%1'.",
                           numberOf(mRealBits));
    if (mRealBits != mPhysicalBits)
      return ZAN_ERROR_NEW(gEmptyString,
                           "@zanstr_CWaveFile_checkFormat_BitDepthMismatch Real bit depth '%1' is not equal to physical "
                           "bit depth '%2'.",
                           numberOf(mRealBits), numberOf(mPhysicalBits));
  }
  mHasFormat = 1;
  return nullptr;
}

CError* CWaveFile::checkDataLeft(int64_t& budget, int64_t required)
{
  if (required < 0 || budget < required)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CWaveFile_checkDataLeft_DataError Data composition error (left %1, required %2).",
                         CString::fromInt64(budget), CString::fromInt64(required));
  budget -= required;
  return nullptr;
}

// Position, samples, closing -----------------------------------------------

CError* CWaveFile::setSamplePos(int64_t frame)
{
  if (!mReadable)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CWaveFile_setSamplePos_NotOpen No audio file is open for reading.");
  if (frame < 0 || frame > mFrameCount)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CWaveFile_setSamplePos_BeyondEndError Changing read position (%1) beyond available "
                         "sample data (%2) is not allowed.",
                         CString::fromInt64(frame), CString::fromInt64(mFrameCount));
  const uint32_t bytes = mBlockAlign * kBlockFrames;
  if (mFrameBuffer.size() < bytes)
    mFrameBuffer.setSize(bytes);
  mBufferFrames = 0;
  mBufferPos = 0;
  mFramePos = frame;
  if (CError* e = mInput->setPosition(uint64_t(mDataOffset + int64_t(mBlockAlign) * frame)))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CWaveFile::readSamples(double** out, uint32_t count, uint32_t& delivered)
{
  if (!mReadable) {
    delivered = 0xFFFFFFFFu;
    return nullptr;
  }
  // Counts are signed 32-bit values: one beyond asks for nothing.
  uint32_t left = count > 0x7FFFFFFFu ? 0 : count;
  uint32_t done = 0;
  for (;;) {
    // Refilled before the request is tested: a call that uses up the block
    // reads the next one before it returns.
    if (mBufferPos == mBufferFrames) {
      mBufferPos = 0;
      const int64_t rest = mFrameCount - mFramePos;
      mBufferFrames = uint32_t(rest < int64_t(kBlockFrames) ? rest : int64_t(kBlockFrames));
      if (mBufferFrames == 0) {
        delivered = done != 0 ? done : 0xFFFFFFFFu;
        return nullptr;
      }
      if (CError* e = mInput->read(mFrameBuffer.data(), int32_t(mBufferFrames * mBlockAlign)))
        return ZAN_ERROR_PASS(e, gEmptyString);
      mFramePos += mBufferFrames;
    }
    if (left == 0) {
      delivered = done;
      return nullptr;
    }
    const uint32_t available = mBufferFrames - mBufferPos;
    const uint32_t n = left < available ? left : available;
    convertFrames(out, done, n);
    mBufferPos += n;
    done += n;
    left -= n;
  }
}

void CWaveFile::convertFrames(double** out, uint32_t done, uint32_t n) const
{
  const uint32_t sampleBytes = mPhysicalBits / 8;
  const bool little = mIsLittleEndian != 0;
  // checkFormat admitted only these containers.
  ConvertRun run = nullptr;
  if (mIsFloat)
    run = sampleBytes == 4 ? runFor<CFloat32>(little) : runFor<CFloat64>(little);
  else if (sampleBytes == 1)
    run = mIsUnsigned8 ? convertRun<CUnsigned8> : convertRun<CSigned8>;
  else if (sampleBytes == 2)
    run = runFor<CInt16>(little);
  else if (sampleBytes == 3)
    run = runFor<CInt24>(little);
  else
    run = runFor<CInt32>(little);
  const uint8_t* first = mFrameBuffer.data() + size_t(mBufferPos) * mBlockAlign;
  for (int32_t c = 0; c < mChannelCount; ++c)
    run(first + size_t(c) * sampleBytes, mBlockAlign, out[c] + done, n);
}

CError* CWaveFile::skipSamples(int32_t count, uint32_t& skipped)
{
  if (!mReadable) {
    skipped = 0xFFFFFFFFu;
    return nullptr;
  }
  uint32_t left = count < 0 ? 0 : uint32_t(count);
  uint32_t done = 0;
  while (mBufferPos != mBufferFrames) {
    if (left == 0) {
      skipped = done;
      return nullptr;
    }
    const uint32_t available = mBufferFrames - mBufferPos;
    const uint32_t m = left < available ? left : available;
    mBufferPos += m;
    done += m;
    left -= m;
  }
  const int64_t rest = mFrameCount - mFramePos;
  if (rest == 0) {
    skipped = done != 0 ? done : 0xFFFFFFFFu;
    return nullptr;
  }
  const int64_t m = int64_t(left) < rest ? int64_t(left) : rest;
  if (CError* e = mInput->skipLong(int64_t(mBlockAlign) * m))
    return ZAN_ERROR_PASS(e, gEmptyString);
  mFramePos += m;
  skipped = done + uint32_t(m);
  return nullptr;
}

CError* CWaveFile::close()
{
  mReadable = 0;
  if (mInput == &mFileReader)
    if (CError* e = mFileReader.close())
      return ZAN_ERROR_PASS(e, gEmptyString);
  mInfoName = "";
  mInfoAuthor = "";
  mInfoCopyright = "";
  mInfoComment = "";
  mInfoSoftware = "";
  mInfoOther.clear();
  mMarkers.clear();
  mSampler.reset();
  mBroadcastInfo.reset();
  return nullptr;
}

} // namespace zan
