#pragma once
// Visualisation packets: one measurement of a visualisation source, made on
// the audio thread and read back by the user interface. A packet record on
// the wire is u32 type, u32 body size, then the body: the common part
// (channel, group, band, time, export slot; 24 bytes) and the kind's
// payload. The body size lets a reader pass over a kind it does not know.
//
// A packet carries no lock: it is filled by one thread and only read after
// it is posted. refCount is a plain count, changed under the mutex of the
// export slot that holds the packet.

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Runtime/String.h"

#include <cstdint>

namespace zan {

class CInputStream;
class COutputStream;
class CWriteSeqBuffer;

class CAudioVizData : public CZanMemAllocator
{
public:
  enum Type : uint32_t { kMeter = 0, kInfo = 1, kPlain = 2, kSpectrum = 3, kVScope = 4 };
  // Bytes of the common part of every body.
  static constexpr uint32_t kCommonBytes = 24;

  CAudioVizData() : CAudioVizData(kPlain) {}
  virtual ~CAudioVizData() = default;
  CAudioVizData(const CAudioVizData&) = delete;
  CAudioVizData& operator=(const CAudioVizData&) = delete;

  // The body: the common part, then the kind's payload.
  [[nodiscard]] virtual CError* write(COutputStream& stream);
  // The body in the same order into this packet of the right kind.
  [[nodiscard]] virtual CError* read(CInputStream& stream);

  // One record: u32 type, u32 body size, the body staged in scratch (which
  // is left empty).
  [[nodiscard]] CError* writeRecord(COutputStream& stream, CWriteSeqBuffer& scratch);
  // Reads one record. On success packet holds the new packet, or null for a
  // plain or unknown record (passed over), and what it held before is
  // released; on failure it is left as it was. A record whose counts do not
  // fit its body, whose kind would read past its body, or whose vector
  // scope has cells and sides that disagree fails; a body longer than its
  // kind reads is passed over to its end.
  [[nodiscard]] static CError* readFromStream(CInputStream& stream, CAudioVizData*& packet);

  // A new packet of the same kind and fields (refCount 1); a type without a
  // class of its own clones as a plain packet with the common fields.
  CAudioVizData* clone() const;

  void retain() { ++refCount; }
  // Drops one reference; the last one deletes the packet. Null is ignored.
  static void release(CAudioVizData* packet);

  const uint32_t type;
  uint32_t channel = 0;
  uint32_t group = 0;
  uint32_t band = 0;
  double time = 0;
  // -1 for the instance's own sources, else the export slot it came from.
  int32_t exportSlot = -1;
  int32_t refCount = 1;
  // Chains packets while a collector releases a whole queue.
  CAudioVizData* releaseLink = nullptr;

protected:
  explicit CAudioVizData(uint32_t kind) : type(kind) {}
  void copyCommon(const CAudioVizData& other);
};

class CAudioVizDataMeter : public CAudioVizData
{
public:
  CAudioVizDataMeter() : CAudioVizData(kMeter) {}

  [[nodiscard]] CError* write(COutputStream& stream) override;
  [[nodiscard]] CError* read(CInputStream& stream) override;

  double value1 = 0;
  double value2 = 0;
};

class CAudioVizDataInfo : public CAudioVizData
{
public:
  CAudioVizDataInfo() : CAudioVizData(kInfo) {}

  [[nodiscard]] CError* write(COutputStream& stream) override;
  [[nodiscard]] CError* read(CInputStream& stream) override;

  CString text;
  uint32_t number = 0;
};

class CAudioVizDataSpectrum : public CAudioVizData
{
public:
  // Body bytes besides the values.
  static constexpr uint32_t kFixedBytes = 56;

  CAudioVizDataSpectrum() : CAudioVizData(kSpectrum) {}
  CAudioVizDataSpectrum(const CAudioVizDataSpectrum& other);

  [[nodiscard]] CError* write(COutputStream& stream) override;
  [[nodiscard]] CError* read(CInputStream& stream) override;

  CArray<double, 8> values;
  // Their meaning belongs to the producer and the display.
  double scalar1 = 0;
  uint32_t scalar2 = 0;
  uint32_t scalar3 = 0;
  double scalar4 = 0;
  uint32_t scalar5 = 0;
};

// Square planes of f32 cells, one per entry of sides, one after another in
// cells; planes[i] points at the start of plane i.
class CAudioVizDataVScope : public CAudioVizData
{
public:
  // Body bytes besides the cells and the sides.
  static constexpr uint32_t kFixedBytes = 32;

  CAudioVizDataVScope() : CAudioVizData(kVScope) {}
  CAudioVizDataVScope(const CAudioVizDataVScope& other);

  [[nodiscard]] CError* write(COutputStream& stream) override;
  [[nodiscard]] CError* read(CInputStream& stream) override;

  // Recomputes the planes from sides; with allocate, cells become zeroed
  // cells of the new total, else they are kept as they are.
  void updateLayout(bool allocate);
  // The number of cells the sides call for.
  uint64_t totalCells() const;

  CArray<float, 16> cells;
  CArray<uint32_t, 16> sides;
  CArray<float*, 8> planes;
  // sides as of the last layout update.
  CArray<uint32_t, 16> layoutSides;
};

} // namespace zan
