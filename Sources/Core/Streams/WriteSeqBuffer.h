#pragma once
// A growable output stream in memory made of a chain of blocks: the first
// 1024 bytes inside the object, then blocks of 2048 bytes and, after six
// blocks, 32768 bytes, or one that holds all of a larger write. Bytes once
// written never move; writing never fails.

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Streams/OutputStream.h"

#include <cstdint>

namespace zan {

class CByteBuffer;

class CWriteSeqBuffer : public CZanMemAllocator, public COutputStream
{
public:
  static constexpr uint32_t kFirstBlockBytes = 1024;
  static constexpr uint32_t kSmallBlockBytes = 2048;
  static constexpr uint32_t kLargeBlockBytes = 32768;
  // Blocks before a new one from which on it is a large block.
  static constexpr int32_t kSmallBlockCount = 6;

  struct Block
  {
    uint8_t* data;
    uint32_t count; // set when the block is closed
  };

  CWriteSeqBuffer();
  CWriteSeqBuffer(const CWriteSeqBuffer&) = delete;
  CWriteSeqBuffer& operator=(const CWriteSeqBuffer&) = delete;
  ~CWriteSeqBuffer() override;

  [[nodiscard]] CError* write(const void* data, int32_t count) override;
  [[nodiscard]] CError* writeText(const char* text, bool withTerminator) override;
  [[nodiscard]] CError* writeText(const uint32_t* text, bool withTerminator) override;

  uint32_t getSize() const;
  // Moves everything into out and leaves the buffer empty.
  void getData(CByteBuffer& out);
  // destination holds getSize() bytes.
  void copyTo(uint8_t* destination) const;
  [[nodiscard]] CError* writeTo(COutputStream* target) const;
  void printStdout() const;
  void clear();

  // The chain as it stands: closed blocks with their counts, then the
  // current one (count 0 until closed).
  const CArray<Block>& blocks() const { return mBlocks; }
  uint32_t capacity() const { return mCapacity; }
  uint32_t freeBytes() const { return mFree; }

private:
  template <class Unit, class Sink>
  friend CError* encodeUtf8Text(Sink& sink, const Unit* text, bool withTerminator);

  // The sink of the UTF-8 encoder.
  uint32_t roomLeft() const { return mFree; }
  uint8_t* cursor() { return mPosition; }
  void advance(uint32_t n)
  {
    mPosition += n;
    mFree -= n;
  }
  [[nodiscard]] CError* makeRoom();

  // Closes the current block with its used bytes and starts one of at
  // least minBytes.
  void startBlock(uint32_t minBytes);
  void releaseBlocks();

  // Calls f(data, count) for each closed block and then for the used part
  // of the current one (also when empty), while f returns true.
  template <class F>
  void forEachPiece(F f) const
  {
    const int32_t last = mBlocks.count() - 1;
    for (int32_t i = 0; i < last; ++i)
      if (!f(static_cast<const uint8_t*>(mBlocks[i].data), mBlocks[i].count))
        return;
    f(static_cast<const uint8_t*>(mBlocks[last].data), mCapacity - mFree);
  }
  void reset();

  uint32_t mCapacity;
  uint32_t mFree;
  uint8_t* mPosition;
  CArray<Block> mBlocks;
  uint8_t mFirst[kFirstBlockBytes];
};

} // namespace zan
