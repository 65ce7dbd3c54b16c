/*
 * Holds bytes in the object's inline space up to kInlineBytes and in a pool block beyond that.
 * resize keeps the bytes already there, setSize discards them, and takeFrom moves a block pointer
 * or copies inline bytes.
 */
#include "Sources/Core/Runtime/ByteBuffer.h"

#include "Sources/Core/Runtime/MemPool.h"

#include <cstring>

namespace zan {

CByteBuffer::CByteBuffer(const CByteBuffer& other) : mSize(0), mData(nullptr)
{
  setSize(other.mSize);
  if (other.mSize)
    std::memcpy(mData, other.mData, other.mSize);
}

CByteBuffer& CByteBuffer::operator=(const CByteBuffer& other)
{
  if (this != &other) {
    setSize(other.mSize);
    if (other.mSize)
      std::memcpy(mData, other.mData, other.mSize);
  }
  return *this;
}

CByteBuffer::~CByteBuffer()
{
  if (isBlock())
    CMemPool::free(mData);
}

void CByteBuffer::resize(int32_t n)
{
  uint32_t want = n < 0 ? 0 : uint32_t(n);
  if (!mData) {
    mData = want <= kInlineBytes ? mInline : static_cast<uint8_t*>(CMemPool::allocateOrAbort(want));
  } else if (mData == mInline) {
    if (want > kInlineBytes) {
      uint8_t* block = static_cast<uint8_t*>(CMemPool::allocateOrAbort(want));
      // Only the mSize bytes already in use are copied into the new block.
      std::memcpy(block, mInline, mSize);
      mData = block;
    }
  } else {
    mData = static_cast<uint8_t*>(CMemPool::reallocateOrAbort(mData, want));
  }
  mSize = want;
}

void CByteBuffer::setSize(uint32_t n)
{
  // The old block is freed without copying, so callers that need the contents copy them
  // afterwards.
  if (isBlock())
    CMemPool::free(mData);
  mData = n <= kInlineBytes ? mInline : static_cast<uint8_t*>(CMemPool::allocateOrAbort(n));
  mSize = n;
}

void CByteBuffer::takeFrom(CByteBuffer& other)
{
  if (&other == this)
    return;
  if (other.isBlock()) {
    if (isBlock())
      CMemPool::free(mData);
    mData = other.mData;
    mSize = other.mSize;
  } else {
    setSize(other.mSize);
    if (other.mSize)
      std::memcpy(mData, other.mData, other.mSize);
  }
  // Either way, the source is left with no data and a size of zero.
  other.mData = nullptr;
  other.mSize = 0;
}

} // namespace zan
