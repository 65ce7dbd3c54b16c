/*
 * Serialises packets of four kinds behind a common header of channel, group, band, time and export
 * slot. writeRecord first writes the body into a scratch buffer to learn its size, then writes the
 * kind, the size and the body. readFromStream reads the kind and size and makes the matching kind
 * via makeKind. That kind reads through a CBodyReader that stops it at the body's end, and
 * whatever it leaves unread is skipped. Each kind's read and write call the base versions first,
 * and counts read from the stream are checked against the bytes left before arrays grow.
 */
#include "Sources/Other/Interface/AudioVizData.h"

#include "Sources/Core/Streams/InputStream.h"
#include "Sources/Core/Streams/OutputStream.h"
#include "Sources/Core/Streams/PosStream.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"

#include <cassert>
#include <cstdint>

namespace zan {

namespace {

// Values read per stream call: arrays grow with what actually arrives.
constexpr uint32_t kReadChunk = 64;

// A record's body: reads go to the outer stream but never past the body's
// end, and it tells the kinds how much is left for their counts.
class CBodyReader : public CPosInputStream
{
public:
  CBodyReader(CInputStream& outer, uint32_t size) : mOuter(outer), mSize(size) {}

  // A read that would pass the body is refused before the outer stream is touched. With a 100-byte
  // body at position 96, an 8-byte read sums to 104 and fails, so no byte of the next record is
  // consumed. The sum is taken in 64 bits so it cannot wrap.
  CError* read(void* buffer, int32_t count) override
  {
    if (count < 0 || uint64_t(mPosition) + uint32_t(count) > mSize)
      return ZAN_ERROR_NEW(gEmptyString,
                           "@zanstr_CAudioVizData_readFromStream_PastBody Packet body of %1 bytes ends before a read of "
                           "%2 bytes at %3.",
                           CString::fromInt64(mSize), CString::fromInt(count), CString::fromInt64(mPosition));
    if (CError* e = mOuter.read(buffer, count))
      return ZAN_ERROR_PASS(e, gEmptyString);
    // The position advances only after the outer read succeeds.
    mPosition += uint32_t(count);
    return nullptr;
  }
  CError* getPosition(uint64_t& position) override
  {
    position = mPosition;
    return nullptr;
  }
  // The reader knows only its forward position within the body, so it refuses any seek.
  CError* setPosition(uint64_t) override
  {
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CAudioVizData_readFromStream_NoSeek Packet bodies are read in order.");
  }
  CError* getSize(uint64_t& size) override
  {
    size = mSize;
    return nullptr;
  }

  // readFromStream skips this many bytes after the kind's read, so the outer stream ends exactly
  // at the record's end.
  uint32_t left() const { return mSize - mPosition; }

private:
  CInputStream& mOuter;
  uint32_t mSize;
  uint32_t mPosition = 0;
};

// A count of units that the stream must still hold, with `after` bytes of
// fields behind them; a stream that cannot tell is held to the block cap.
CError* checkCount(CInputStream& stream, uint32_t count, uint32_t unitBytes, uint32_t after)
{
  // For 1000 doubles with 40 bytes behind them, needed is 8040; the 64-bit product keeps a count
  // near 2^32 from wrapping.
  const uint64_t needed = uint64_t(count) * unitBytes + after;
  uint64_t left = CInputStream::kMaxUncompressedBytes;
  stream.bytesLeft(left);
  if (needed <= left)
    return nullptr;
  return ZAN_ERROR_NEW(gEmptyString,
                       "@zanstr_CAudioVizData_read_CountTooLarge Count %1 needs %2 bytes, %3 are left.",
                       CString::fromInt64(count), CString::fromInt64(int64_t(needed)), CString::fromInt64(int64_t(left)));
}

// count values appended to values, read in chunks.
template <class T, int N>
CError* readArray(CInputStream& stream, uint32_t count, CArray<T, N>& values)
{
  T chunk[kReadChunk];
  while (count > 0) {
    // A count of 150 is read as 64, 64 and 22 values.
    const uint32_t n = count < kReadChunk ? count : kReadChunk;
    // A failure partway leaves the values already appended in place.
    if (CError* e = stream.read(chunk, int32_t(n * sizeof(T))))
      return ZAN_ERROR_PASS(e, gEmptyString);
    for (uint32_t i = 0; i < n; ++i)
      values.add(chunk[i]);
    count -= n;
  }
  return nullptr;
}

template <class T, int N>
CError* writeArray(COutputStream& stream, const CArray<T, N>& values)
{
  // The layout is a uint32 count followed by the raw values, the order the read methods use before
  // calling readArray.
  if (CError* e = stream.writeValue(uint32_t(values.count())))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (values.count() > 0) {
    if (CError* e = stream.write(values.data(), int32_t(values.count() * sizeof(T))))
      return ZAN_ERROR_PASS(e, gEmptyString);
  }
  return nullptr;
}

CAudioVizData* makeKind(uint32_t type)
{
  // A null result is how readFromStream learns that a kind has no body reader and must be skipped.
  switch (type) {
  case CAudioVizData::kMeter:
    return new CAudioVizDataMeter();
  case CAudioVizData::kInfo:
    return new CAudioVizDataInfo();
  case CAudioVizData::kSpectrum:
    return new CAudioVizDataSpectrum();
  case CAudioVizData::kVScope:
    return new CAudioVizDataVScope();
  default:
    return nullptr;
  }
}

} // namespace

// Common part ----------------------------------------------------------------------

void CAudioVizData::copyCommon(const CAudioVizData& other)
{
  // Only the five header fields are copied; type and refCount of the target stay as they were.
  channel = other.channel;
  group = other.group;
  band = other.band;
  time = other.time;
  exportSlot = other.exportSlot;
}

CError* CAudioVizData::write(COutputStream& stream)
{
  // This order must match read below, field for field.
  if (CError* e = stream.writeValue(channel))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.writeValue(group))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.writeValue(band))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.writeValue(time))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.writeValue(exportSlot))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CAudioVizData::read(CInputStream& stream)
{
  if (CError* e = stream.readValue(channel))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.readValue(group))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.readValue(band))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.readValue(time))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.readValue(exportSlot))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CAudioVizData::writeRecord(COutputStream& stream, CWriteSeqBuffer& scratch)
{
  // Clearing first keeps earlier content out of the size, and clearing again afterwards leaves no
  // packet bytes behind, even on failure.
  scratch.clear();
  // Each later step runs only while no error has been reported, so the first failure is the one
  // passed on.
  CError* report = write(scratch);
  if (!report)
    report = stream.writeValue(type);
  if (!report)
    report = stream.writeValue(scratch.getSize());
  if (!report)
    report = scratch.writeTo(&stream);
  scratch.clear();
  if (report)
    return ZAN_ERROR_PASS(report, gEmptyString);
  return nullptr;
}

CError* CAudioVizData::readFromStream(CInputStream& stream, CAudioVizData*& packet)
{
  uint32_t kind = 0;
  uint32_t size = 0;
  if (CError* e = stream.readValue(kind))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.readValue(size))
    return ZAN_ERROR_PASS(e, gEmptyString);
  CAudioVizData* made = makeKind(kind);
  // Unknown kinds skip their size bytes, then free the caller's previous packet and set it to
  // null, returning no error.
  if (!made) {
    // Plain and unknown kinds never reach a display.
    if (CError* e = stream.skipLong(size))
      return ZAN_ERROR_PASS(e, gEmptyString);
    release(packet);
    packet = nullptr;
    return nullptr;
  }
  CBodyReader body(stream, size);
  CError* report = made->read(body);
  if (!report)
    report = stream.skipLong(body.left());
  // On failure the caller's packet is left as it was, and the outer stream may stop inside the
  // body.
  if (report) {
    release(made);
    return ZAN_ERROR_PASS(report, gEmptyString);
  }
  // The old packet is released only once the new one has been read in full.
  release(packet);
  packet = made;
  return nullptr;
}

CAudioVizData* CAudioVizData::clone() const
{
  CAudioVizData* copy = nullptr;
  // Meter and Info copy their fields here and fall through to copyCommon. The Spectrum and VScope
  // copy constructors call copyCommon themselves, so those cases return at once.
  switch (type) {
  case kMeter: {
    auto* meter = new CAudioVizDataMeter();
    meter->value1 = static_cast<const CAudioVizDataMeter*>(this)->value1;
    meter->value2 = static_cast<const CAudioVizDataMeter*>(this)->value2;
    copy = meter;
    break;
  }
  case kInfo: {
    auto* info = new CAudioVizDataInfo();
    info->text = static_cast<const CAudioVizDataInfo*>(this)->text;
    info->number = static_cast<const CAudioVizDataInfo*>(this)->number;
    copy = info;
    break;
  }
  case kSpectrum:
    return new CAudioVizDataSpectrum(*static_cast<const CAudioVizDataSpectrum*>(this));
  case kVScope:
    return new CAudioVizDataVScope(*static_cast<const CAudioVizDataVScope*>(this));
  default:
    // Any other type clones as a base object carrying only the header fields.
    copy = new CAudioVizData();
    break;
  }
  copy->copyCommon(*this);
  return copy;
}

void CAudioVizData::release(CAudioVizData* packet)
{
  if (!packet)
    return;
  // A refCount below 2 means this is the last holder, so the packet is deleted; otherwise a count
  // of 3, for example, drops to 2.
  if (packet->refCount < 2)
    delete packet;
  else
    --packet->refCount;
}

// Meter ----------------------------------------------------------------------------

CError* CAudioVizDataMeter::write(COutputStream& stream)
{
  // The base header comes first, matching read.
  if (CError* e = CAudioVizData::write(stream))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.writeValue(value1))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.writeValue(value2))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CAudioVizDataMeter::read(CInputStream& stream)
{
  if (CError* e = CAudioVizData::read(stream))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.readValue(value1))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.readValue(value2))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

// Information ----------------------------------------------------------------------

CError* CAudioVizDataInfo::write(COutputStream& stream)
{
  if (CError* e = CAudioVizData::write(stream))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // The text is written before the number, the same order read uses.
  if (CError* e = stream.writeString(text))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.writeValue(number))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CAudioVizDataInfo::read(CInputStream& stream)
{
  if (CError* e = CAudioVizData::read(stream))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.readString(text))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.readValue(number))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

// Spectrum -------------------------------------------------------------------------

CAudioVizDataSpectrum::CAudioVizDataSpectrum(const CAudioVizDataSpectrum& other)
    : CAudioVizData(kSpectrum), values(other.values), scalar1(other.scalar1), scalar2(other.scalar2),
      scalar3(other.scalar3), scalar4(other.scalar4), scalar5(other.scalar5)
{
  copyCommon(other);
}

CError* CAudioVizDataSpectrum::write(COutputStream& stream)
{
  if (CError* e = CAudioVizData::write(stream))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = writeArray(stream, values))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.writeValue(scalar1))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.writeValue(scalar2))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.writeValue(scalar3))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.writeValue(scalar4))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.writeValue(scalar5))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CAudioVizDataSpectrum::read(CInputStream& stream)
{
  if (CError* e = CAudioVizData::read(stream))
    return ZAN_ERROR_PASS(e, gEmptyString);
  uint32_t count = 0;
  if (CError* e = stream.readValue(count))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // The five scalars follow the values.
  if (CError* e = checkCount(stream, count, sizeof(double), kFixedBytes - kCommonBytes - 4))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // Clearing makes the read replace the array; readArray only appends.
  values.clear();
  if (CError* e = readArray(stream, count, values))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.readValue(scalar1))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.readValue(scalar2))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.readValue(scalar3))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.readValue(scalar4))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.readValue(scalar5))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

// Vector scope ---------------------------------------------------------------------

CAudioVizDataVScope::CAudioVizDataVScope(const CAudioVizDataVScope& other)
    : CAudioVizData(kVScope), cells(other.cells), sides(other.sides)
{
  // The copied cells live in a new array, so the plane pointers are rebuilt to point into this
  // copy's cells, without reallocating them.
  copyCommon(other);
  updateLayout(false);
}

uint64_t CAudioVizDataVScope::totalCells() const
{
  uint64_t total = 0;
  // Sides {4, 8} give 16 + 64 = 80 cells.
  for (uint32_t side : sides)
    total += uint64_t(side) * side;
  return total;
}

void CAudioVizDataVScope::updateLayout(bool allocate)
{
  // Records which sides the current planes were built from.
  layoutSides = sides;
  if (allocate) {
    const uint64_t total = totalCells();
    // reserve takes an int32, so the total must fit that range.
    assert(total <= uint64_t(INT32_MAX));
    cells.clear();
    cells.reserve(int32_t(total));
    // A fresh layout starts with every cell at zero.
    for (uint64_t i = 0; i < total; ++i)
      cells.add(0.0f);
  }
  planes.clear();
  uint64_t start = 0;
  for (uint32_t side : sides) {
    // For sides {4, 8} the planes start at cells+0 and cells+16. Any later reallocation of cells
    // leaves these pointers stale until updateLayout runs again.
    planes.add(cells.data() + start);
    start += uint64_t(side) * side;
  }
}

CError* CAudioVizDataVScope::write(COutputStream& stream)
{
  if (CError* e = CAudioVizData::write(stream))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = writeArray(stream, cells))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = writeArray(stream, sides))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CAudioVizDataVScope::read(CInputStream& stream)
{
  if (CError* e = CAudioVizData::read(stream))
    return ZAN_ERROR_PASS(e, gEmptyString);
  uint32_t cellCount = 0;
  if (CError* e = stream.readValue(cellCount))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // The plane count follows the cells.
  if (CError* e = checkCount(stream, cellCount, sizeof(float), 4))
    return ZAN_ERROR_PASS(e, gEmptyString);
  cells.clear();
  if (CError* e = readArray(stream, cellCount, cells))
    return ZAN_ERROR_PASS(e, gEmptyString);
  uint32_t planeCount = 0;
  if (CError* e = stream.readValue(planeCount))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = checkCount(stream, planeCount, sizeof(uint32_t), 0))
    return ZAN_ERROR_PASS(e, gEmptyString);
  sides.clear();
  if (CError* e = readArray(stream, planeCount, sides))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // Planes past the cells would be read out of bounds by every display.
  // Stopping once the sum passes the cell count keeps it from wrapping.
  uint64_t total = 0;
  for (uint32_t side : sides) {
    total += uint64_t(side) * side;
    if (total > cellCount)
      break;
  }
  // A cell count of 80 with sides {4, 8} passes. Sides {4, 8, 2} reach 84, stop the loop early and
  // are refused.
  if (total != cellCount)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CAudioVizDataVScope_read_CellMismatch Cell count %1 differs from the planes' cells (%2 "
                         "counted).",
                         CString::fromInt64(cellCount), CString::fromInt64(int64_t(total)));
  // The planes are rebuilt only once the sides are known to cover exactly the cells read.
  updateLayout(false);
  return nullptr;
}

} // namespace zan
