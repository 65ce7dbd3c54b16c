#pragma once
// Input streams over a block of memory the reader does not own. The static
// reader is for memory that outlives every reader (the embedded resources):
// its getData lets format readers work on the bytes where they lie.

#include "Sources/Core/Streams/PosStream.h"

#include <cstdint>

namespace zan {

class CMemoryReader : public CPosInputStream
{
public:
  CMemoryReader(const void* data, int32_t size)
      : mData(static_cast<const uint8_t*>(data)), mSize(size), mPosition(0)
  {
  }
  ~CMemoryReader() override = default;

  // Aims the reader at another block, from its start.
  void setBlock(const void* data, int32_t size)
  {
    mData = static_cast<const uint8_t*>(data);
    mSize = size;
    mPosition = 0;
  }
  // Aims the reader at the block that other reads, from its start.
  void setBlock(const CMemoryReader& other) { setBlock(other.mData, other.mSize); }

  // Negative counts are refused like counts beyond the end.
  [[nodiscard]] CError* skip(int32_t count) override;
  [[nodiscard]] CError* read(void* buffer, int32_t count) override;
  // Never fails for a count of 0 or more; 0 delivered means the end.
  [[nodiscard]] CError* readAvailable(void* buffer, int32_t& count) override;

  [[nodiscard]] CError* getPosition(uint64_t& position) override;
  // The end itself is a valid position.
  [[nodiscard]] CError* setPosition(uint64_t position) override;
  [[nodiscard]] CError* getSize(uint64_t& size) override;

protected:
  const uint8_t* mData;
  int32_t mSize;
  int32_t mPosition;

private:
  // Bounds in 64 bits, so no count can wrap past the end.
  bool fits(int32_t count) const { return count >= 0 && int64_t(mPosition) + count <= int64_t(mSize); }
};

class CMemoryReaderStatic : public CMemoryReader
{
public:
  using CMemoryReader::CMemoryReader;

  // The byte at the position while bytes remain, else null.
  const uint8_t* getData() override { return mPosition < mSize ? mData + mPosition : nullptr; }
};

} // namespace zan
