#include "Sources/Core/Streams/WriteSeqBuffer.h"

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Utf8.h"

#include <cstdio>
#include <cstring>

namespace zan {

CWriteSeqBuffer::CWriteSeqBuffer() : mCapacity(0), mFree(0), mPosition(nullptr)
{
  reset();
}

CWriteSeqBuffer::~CWriteSeqBuffer()
{
  releaseBlocks();
}

void CWriteSeqBuffer::reset()
{
  mBlocks.clear();
  mBlocks.add(Block{mFirst, 0});
  mCapacity = kFirstBlockBytes;
  mFree = kFirstBlockBytes;
  mPosition = mFirst;
}

void CWriteSeqBuffer::releaseBlocks()
{
  for (int32_t i = 1; i < mBlocks.count(); ++i)
    CMemPool::free(mBlocks[i].data);
}

void CWriteSeqBuffer::clear()
{
  releaseBlocks();
  reset();
}

void CWriteSeqBuffer::startBlock(uint32_t minBytes)
{
  mBlocks[mBlocks.count() - 1].count = mCapacity - mFree;
  const uint32_t standard = mBlocks.count() < kSmallBlockCount ? kSmallBlockBytes : kLargeBlockBytes;
  const uint32_t size = minBytes > standard ? minBytes : standard;
  uint8_t* block = static_cast<uint8_t*>(CMemPool::allocateOrAbort(size));
  mBlocks.add(Block{block, 0});
  mCapacity = size;
  mFree = size;
  mPosition = block;
}

CError* CWriteSeqBuffer::makeRoom()
{
  startBlock(0);
  return nullptr;
}

CError* CWriteSeqBuffer::write(const void* data, int32_t count)
{
  if (count <= 0)
    return nullptr;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  uint32_t rest = uint32_t(count);
  if (rest > mFree) {
    std::memcpy(mPosition, bytes, mFree);
    bytes += mFree;
    rest -= mFree;
    mFree = 0;
    startBlock(rest);
  }
  std::memcpy(mPosition, bytes, rest);
  advance(rest);
  return nullptr;
}

CError* CWriteSeqBuffer::writeText(const char* text, bool withTerminator)
{
  return encodeUtf8Text(*this, text, withTerminator);
}

CError* CWriteSeqBuffer::writeText(const uint32_t* text, bool withTerminator)
{
  return encodeUtf8Text(*this, text, withTerminator);
}

uint32_t CWriteSeqBuffer::getSize() const
{
  uint32_t total = 0;
  forEachPiece([&total](const uint8_t*, uint32_t count) {
    total += count;
    return true;
  });
  return total;
}

void CWriteSeqBuffer::copyTo(uint8_t* destination) const
{
  forEachPiece([&destination](const uint8_t* data, uint32_t count) {
    // An empty buffer may be copied to no memory at all.
    if (count > 0)
      std::memcpy(destination, data, count);
    destination += count;
    return true;
  });
}

void CWriteSeqBuffer::getData(CByteBuffer& out)
{
  out.setSize(getSize());
  copyTo(out.data());
  clear();
}

CError* CWriteSeqBuffer::writeTo(COutputStream* target) const
{
  CError* failure = nullptr;
  forEachPiece([&](const uint8_t* data, uint32_t count) {
    failure = target->write(data, int32_t(count));
    return failure == nullptr;
  });
  if (failure)
    return ZAN_ERROR_PASS(failure, gEmptyString);
  return nullptr;
}

void CWriteSeqBuffer::printStdout() const
{
  forEachPiece([](const uint8_t* data, uint32_t count) { return std::fwrite(data, 1, count, stdout) == count; });
}

} // namespace zan
