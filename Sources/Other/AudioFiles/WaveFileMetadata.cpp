// CWaveFile: the metadata chunks: INFO and adtl lists, the WAVE64 summary
// list, cue points and markers, the sampler and broadcast chunks, and the
// text readers they share.

#include "Sources/Other/AudioFiles/WaveFile.h"

#include "Sources/Core/Streams/ByteOrder.h"

#include <initializer_list>

namespace zan {

namespace {

// Reads the metadata chunks of a RIFF or WAVE64 file into a CWaveFile. INFO texts go to the named
// info strings or the mInfoOther map, and cue points and WAVE64 markers become entries of
// mMarkers. adtl labels and region lengths only attach to markers that already exist when their
// list is read. smpl and bext fill a sampler record and a broadcast record. Each reader starts
// with the chunk size as a budget, and checkDataLeft takes each field's bytes from it, so a count
// or length read from the file cannot read past its chunk. A reader that fails returns the passed
// error and keeps whatever it had stored before the failure.
constexpr uint32_t kINFO = makeBlockId("INFO");
constexpr uint32_t kAdtl = makeBlockId("adtl");
constexpr uint32_t kLabl = makeBlockId("labl");
constexpr uint32_t kLtxt = makeBlockId("ltxt");
constexpr uint32_t kRgn = makeBlockId("rgn ");
constexpr uint32_t kDataBlock = makeBlockId("data");

// The four bytes of an id in file order, zero bytes included.
CString idText(uint32_t id)
{
  // Byte i holds bits 8i to 8i+7 of id, so the low byte comes first, the same order a u32 read
  // little-endian from the file would have.
  CString text;
  char* units = static_cast<char*>(text.setLength(4, false));
  for (int i = 0; i < 4; ++i)
    units[i] = char(uint8_t(id >> (8 * i)));
  return text;
}

// u32 little-endian fields in file order; the first failure ends the run.
CError* readWords(CInputStream& input, std::initializer_list<uint32_t*> words)
{
  // The pointers are filled in list order, so the order of the initializer list is the field order
  // in the file.
  for (uint32_t* word : words)
    if (CError* e = input.readU32LE(*word))
      return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* textTooLong(const char* message, int64_t length)
{
  // The offending length becomes the %1 argument of the message.
  return ZAN_ERROR_NEW(gEmptyString, message, CString::fromInt64(length));
}

} // namespace

CError* CWaveFile::readCount(int64_t& budget, uint32_t& count)
{
  // The 4 bytes of the count come out of the caller's budget before the count is read.
  if (CError* e = checkDataLeft(budget, 4))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = mInput->readU32LE(count))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

// Texts -------------------------------------------------------------------------

void CWaveFile::setInfoString(const CString& id, const CString& text)
{
  // Five ids have their own fields. Any other id is stored in mInfoOther under its four
  // characters. A repeated id overwrites the earlier text in both cases.
  if (id == "ISFT")
    mInfoSoftware = text;
  else if (id == "ICMT")
    mInfoComment = text;
  else if (id == "ICOP")
    mInfoCopyright = text;
  else if (id == "IENG")
    mInfoAuthor = text;
  else if (id == "INAM")
    mInfoName = text;
  else
    mInfoOther.findOrAdd(id)->value = text;
}

CError* CWaveFile::readWAVELIST(int64_t size)
{
  int64_t budget = size;
  uint32_t listType = 0;
  if (CError* e = readFormType(budget, listType))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // Other lists are skipped whole by the walk.
  if (listType != kINFO && listType != kAdtl)
    return nullptr;

  // An item header takes 8 bytes, so a remainder of 8 bytes or less is left unread.
  while (budget > 8) {
    uint64_t id = 0;
    int64_t itemSize = 0;
    int64_t itemEnd = 0;
    if (CError* e = readChunkHeader(budget, id, itemSize, itemEnd, true))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (listType == kINFO) {
      // The size is limited before it is narrowed to uint32_t for the read.
      if (itemSize > int64_t(kMaxTextBytes))
        return textTooLong("@zanstr_CWaveFile_readWAVELIST_StringTooLong Invalid or unsupported textual string detected "
                           "(l=%1).",
                           itemSize);
      // For example, an item "INAM" of size 6 is read as a 6-byte text and lands in mInfoName.
      CString value;
      if (CError* e = readFixedString(value, uint32_t(itemSize)))
        return ZAN_ERROR_PASS(e, gEmptyString);
      setInfoString(idText(uint32_t(id)), value);
    } else if (id == kLabl) {
      if (CError* e = readWAVEListADTLlabl(itemSize))
        return ZAN_ERROR_PASS(e, gEmptyString);
    } else if (id == kLtxt) {
      if (CError* e = readWAVEListADTLltxt(itemSize))
        return ZAN_ERROR_PASS(e, gEmptyString);
    }
    // The stream is moved to the end of the item whatever its reader consumed. This lets ltxt
    // leave its text unread and skips items of other ids, such as adtl notes.
    if (CError* e = moveToChunkEnd(budget, itemEnd))
      return ZAN_ERROR_PASS(e, gEmptyString);
  }
  return nullptr;
}

CError* CWaveFile::readWAVE64SummaryList(int64_t size)
{
  int64_t budget = size;
  uint32_t count = 0;
  if (CError* e = readCount(budget, count))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // Every entry takes bytes from the budget, so the count cannot run away.
  for (uint32_t i = 0; i < count; ++i) {
    // The id and length words. The text that follows is charged separately by readUnicodeString.
    if (CError* e = checkDataLeft(budget, 8))
      return ZAN_ERROR_PASS(e, gEmptyString);
    uint32_t id = 0;
    uint32_t length = 0;
    if (CError* e = readWords(*mInput, {&id, &length}))
      return ZAN_ERROR_PASS(e, gEmptyString);
    CString value;
    if (CError* e = readUnicodeString(value, length, budget))
      return ZAN_ERROR_PASS(e, gEmptyString);
    setInfoString(idText(id), value);
  }
  return nullptr;
}

CError* CWaveFile::readFixedString(CString& target, uint32_t n)
{
  // An AIFF text chunk may claim 4 GiB in a file of a few bytes: its length
  // is measured against the input before room is made for it.
  uint64_t position = 0;
  uint64_t size = 0;
  if (CError* e = mInput->getPosition(position))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = mInput->getSize(size))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // The bytes left in the input, or 0 when the position is already past the end.
  const uint64_t held = size > position ? size - position : 0;
  int64_t left = int64_t(held < CInputStream::kMaxBufferBytes ? held : CInputStream::kMaxBufferBytes);
  // The check works on a local copy, so the caller's own budget is untouched. For example,
  // position 100, size 120 and n = 50 leave 20 bytes, and the read fails before any buffer is
  // made.
  if (CError* e = checkDataLeft(left, int64_t(n)))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = mInput->readFixedString(int32_t(n), target))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CWaveFile::readBWFString(CString& target, int64_t n, int64_t& budget)
{
  // A zero width returns an empty text without touching the stream or the budget. bext relies on
  // this when no coding history is left.
  if (n == 0) {
    target = "";
    return nullptr;
  }
  if (n > int64_t(kMaxTextBytes))
    return textTooLong("@zanstr_CWaveFile_readBWFString_StringTooLong Invalid or unsupported textual string detected "
                       "(l=%1).",
                       n);
  if (CError* e = checkDataLeft(budget, n))
    return ZAN_ERROR_PASS(e, gEmptyString);
  CString value;
  if (CError* e = mInput->readFixedString(int32_t(n), value))
    return ZAN_ERROR_PASS(e, gEmptyString);
  target = value;
  return nullptr;
}

CError* CWaveFile::readUnicodeString(CString& target, uint32_t n, int64_t& budget)
{
  if (n > kMaxTextBytes)
    return textTooLong("@zanstr_CWaveFile_readUnicodeString_StringTooLong Invalid or unsupported textual string "
                       "detected (l=%1).",
                       n);
  if (CError* e = checkDataLeft(budget, n))
    return ZAN_ERROR_PASS(e, gEmptyString);
  CByteBuffer bytes;
  bytes.setSize(n);
  // All n bytes are consumed even if the text ends earlier, so the stream stays at the end of the
  // field.
  if (CError* e = mInput->read(bytes.data(), int32_t(n)))
    return ZAN_ERROR_PASS(e, gEmptyString);
  target.setLength(0, false);
  // No pairing of surrogates: a unit is a code unit.
  for (uint32_t i = 0; i + 1 < n; i += 2) {
    const uint16_t unit = loadU16LE(bytes.data() + i);
    if (unit == 0)
      break;
    target.appendUnit(unit);
  }
  return nullptr;
}

// Markers -----------------------------------------------------------------------

CWaveFile::CMarker* CWaveFile::addMarker()
{
  return mMarkers.addNew();
}

void CWaveFile::assignMarkers(const CMarkerArray& other)
{
  // Without this guard, clearing mMarkers first would also empty the source.
  if (&other == &mMarkers)
    return;
  mMarkers.clear();
  for (const CMarker* marker : other)
    mMarkers.addNew(*marker);
}

CError* CWaveFile::readWAVEcue(int64_t size)
{
  int64_t budget = size;
  uint32_t count = 0;
  if (CError* e = readCount(budget, count))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // Each cue point takes 24 bytes, so a large count fails once the budget runs out.
  for (uint32_t i = 0; i < count; ++i) {
    if (CError* e = checkDataLeft(budget, 24))
      return ZAN_ERROR_PASS(e, gEmptyString);
    uint32_t id = 0;
    uint32_t position = 0;
    uint32_t chunkId = 0;
    uint32_t blockStart = 0;
    uint32_t sampleOffset = 0;
    // The fields are id, position and chunk id. The 4 bytes skipped next are the chunk-start
    // field, and block start and sample offset follow.
    if (CError* e = readWords(*mInput, {&id, &position, &chunkId}))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (CError* e = mInput->skip(4))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (CError* e = readWords(*mInput, {&blockStart, &sampleOffset}))
      return ZAN_ERROR_PASS(e, gEmptyString);
    // Points outside the data chunk are still read, to keep the stream aligned, but are not
    // stored.
    if (chunkId != kDataBlock)
      continue;
    CMarker* marker = addMarker();
    marker->id = id;
    marker->position = position;
    marker->chunkId = chunkId;
    marker->blockStart = blockStart;
    marker->sampleOffset = sampleOffset;
  }
  return nullptr;
}

namespace {

// The first marker of the id: labels and regions name their cue point.
CWaveFile::CMarker* findMarker(const CWaveFile::CMarkerArray& markers, uint32_t id)
{
  // A linear search. If ids repeat, only the first marker with that id gets the label or length.
  for (CWaveFile::CMarker* marker : markers)
    if (marker->id == id)
      return marker;
  return nullptr;
}

} // namespace

CError* CWaveFile::readWAVEListADTLlabl(int64_t size)
{
  int64_t budget = size;
  // Takes the 4-byte cue id from the budget. The rest of the budget is the label text.
  if (CError* e = checkDataLeft(budget, 4))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // An empty label is not stored.
  if (budget < 2)
    return nullptr;
  uint32_t id = 0;
  if (CError* e = mInput->readU32LE(id))
    return ZAN_ERROR_PASS(e, gEmptyString);
  CMarker* marker = findMarker(mMarkers, id);
  if (!marker)
    return nullptr;
  if (budget > int64_t(kMaxTextBytes))
    return textTooLong("@zanstr_CWaveFile_readWAVEListADTLlabl_StringTooLong Invalid or unsupported textual string "
                       "detected (l=%1).",
                       budget);
  // The whole remainder is the label. For example, an item of size 10 gives a 6-byte label after
  // its id.
  if (CError* e = readFixedString(marker->label, uint32_t(budget)))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CWaveFile::readWAVEListADTLltxt(int64_t size)
{
  int64_t budget = size;
  // The cue id, the region length and the purpose, 4 bytes each. The text after them is skipped by
  // the caller.
  if (CError* e = checkDataLeft(budget, 12))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (budget < 2)
    return nullptr;
  uint32_t id = 0;
  uint32_t length = 0;
  uint32_t purpose = 0;
  if (CError* e = readWords(*mInput, {&id, &length, &purpose}))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // Only an ltxt whose purpose is "rgn " sets a length, and only on a marker that already exists.
  if (purpose == kRgn)
    if (CMarker* marker = findMarker(mMarkers, id))
      marker->length = length;
  return nullptr;
}

CError* CWaveFile::readWAVE64Markers(int64_t size)
{
  int64_t budget = size;
  uint32_t count = 0;
  if (CError* e = readCount(budget, count))
    return ZAN_ERROR_PASS(e, gEmptyString);
  for (uint32_t i = 0; i < count; ++i) {
    // A fixed part of 32 bytes: id, 4 skipped bytes, 64-bit position, 64-bit length, name length,
    // 4 skipped bytes. The UTF-16 name comes after it.
    if (CError* e = checkDataLeft(budget, 32))
      return ZAN_ERROR_PASS(e, gEmptyString);
    uint32_t id = 0;
    uint32_t dropped = 0;
    uint64_t position = 0;
    uint64_t length = 0;
    uint32_t nameLength = 0;
    if (CError* e = readWords(*mInput, {&id, &dropped}))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (CError* e = readU64LE(position))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (CError* e = readU64LE(length))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (CError* e = readWords(*mInput, {&nameLength, &dropped}))
      return ZAN_ERROR_PASS(e, gEmptyString);
    CMarker* marker = addMarker();
    marker->id = id;
    marker->position = int64_t(position);
    // WAVE64 markers are given the data chunk's id, so they are written back out as cue points
    // like the ones read from RIFF.
    marker->chunkId = kDataBlock;
    // A length of 2^63 or more turns negative as int64_t and is stored as 0.
    marker->length = int64_t(length) < 0 ? 0 : int64_t(length);
    // A name that fails leaves its marker in place with an empty label.
    if (CError* e = readUnicodeString(marker->label, nameLength, budget))
      return ZAN_ERROR_PASS(e, gEmptyString);
  }
  return nullptr;
}

// Sampler and broadcast chunks --------------------------------------------------

void CWaveFile::CSamplerInfo::setLoopCount(int32_t n)
{
  const int32_t old = mLoops.count();
  // Capacity is made first. Slots past the old count are reset to a default loop, and shrinking
  // only lowers the count.
  mLoops.growTo(n);
  for (int32_t i = old; i < n; ++i)
    mLoops.data()[i] = CSampleLoop{};
  mLoops.setCount(n);
}

CWaveFile::CSamplerInfo* CWaveFile::createSampler()
{
  return mSampler.create();
}

CWaveFile::CBroadcastInfo* CWaveFile::createBroadcastInfo()
{
  return mBroadcastInfo.create();
}

CError* CWaveFile::readWAVEsmpl(int64_t size)
{
  int64_t budget = size;
  // Nine u32 words: seven sampler fields, the loop count and the sampler data size.
  if (CError* e = checkDataLeft(budget, 36))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // Replaced before reading: a chunk that fails leaves what it read.
  CSamplerInfo* info = createSampler();
  // Each 32-bit field is widened into its 64-bit member, in the order the writer emits them.
  uint64_t* const numbers[] = {&info->manufacturer,      &info->product,     &info->samplePeriod, &info->midiUnityNote,
                               &info->midiPitchFraction, &info->smpteFormat, &info->smpteOffset};
  for (uint64_t* number : numbers) {
    uint32_t value = 0;
    if (CError* e = mInput->readU32LE(value))
      return ZAN_ERROR_PASS(e, gEmptyString);
    *number = value;
  }
  uint32_t loopCount = 0;
  uint32_t dataSize = 0;
  if (CError* e = readWords(*mInput, {&loopCount, &dataSize}))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // Both counts are bounded before anything is sized from them.
  if (loopCount > kMaxSampleLoops)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CWaveFile_readWAVEsmpl_TooManyLoops Invalid or unsupported number of sample loops "
                         "detected (c=%1).",
                         CString::fromInt64(loopCount));
  if (dataSize > kMaxSamplerDataBytes)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CWaveFile_readWAVEsmpl_SamplerDataTooLong Invalid or unsupported sampler data "
                         "detected (l=%1).",
                         CString::fromInt64(dataSize));
  // All loops are checked together, at 24 bytes each (3 loops need 72 bytes), before room is made
  // for them.
  if (CError* e = checkDataLeft(budget, 24 * int64_t(loopCount)))
    return ZAN_ERROR_PASS(e, gEmptyString);
  info->setLoopCount(int32_t(loopCount));
  for (int32_t i = 0; i < int32_t(loopCount); ++i) {
    uint32_t f[6] = {};
    if (CError* e = readWords(*mInput, {&f[0], &f[1], &f[2], &f[3], &f[4], &f[5]}))
      return ZAN_ERROR_PASS(e, gEmptyString);
    // The six words fill the members of CSampleLoop in their declared order.
    info->loop(i) = {f[0], f[1], f[2], f[3], f[4], f[5]};
  }
  // A data size of 0 reserves and reads nothing.
  if (dataSize >= 1) {
    if (CError* e = checkDataLeft(budget, dataSize))
      return ZAN_ERROR_PASS(e, gEmptyString);
    info->setDataSize(dataSize);
    if (CError* e = mInput->read(info->samplerData(), int32_t(dataSize)))
      return ZAN_ERROR_PASS(e, gEmptyString);
  }
  return nullptr;
}

CError* CWaveFile::readWAVEbext(int64_t size)
{
  int64_t budget = size;
  CBroadcastInfo* info = createBroadcastInfo();
  const struct
  {
    CString* text;
    int64_t width;
  } fields[] = {{&info->description, 256},
                {&info->originator, 32},
                {&info->originatorReference, 32},
                {&info->originationDate, 10},
                {&info->originationTime, 8}};
  for (const auto& field : fields)
    if (CError* e = readBWFString(*field.text, field.width, budget))
      return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = checkDataLeft(budget, 8))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = readU64LE(info->timeReference))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = checkDataLeft(budget, 2))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = mInput->readU16LE(info->version))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = checkDataLeft(budget, 64))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = mInput->read(info->umid, 64))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = checkDataLeft(budget, 190))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = mInput->read(info->reserved, 190))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // Whatever budget is left after the fixed part is read as the coding history. A remainder above
  // kMaxTextBytes fails, and a remainder of 0 gives an empty history.
  if (CError* e = readBWFString(info->codingHistory, budget, budget))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace zan
